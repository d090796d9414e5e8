// Fills the renderer's scene from the document before a render: the triangles of the
// rendered models, the lights used in rendering, the default light's direction and
// the camera. The render commands and the command-line render share it.
#pragma once

namespace pelarn {

// `all_models`: every model of the tree, else the selected models with their
// descendants. Lights come from the whole tree either way. With the renderer's
// `exclude_invisible_models` on, a model counts only when it and all its ancestors
// are visible. The camera is the one the Camera-type views show, and the default
// light shines along the views' head-light direction seen from that camera.
// std::logic_error when no renderer is registered.
void set_up_render_scene(bool all_models);

} // namespace pelarn
