// How the rendering panels reach the application's renderer: the static object
// "pelarn_renderer", registered before the main window is built. A panel built
// without it has nothing to edit, so it refuses to be built.
#pragma once

namespace pelarn {

class pelarn_renderer;

// std::logic_error "the renderer is not registered" when it is missing.
pelarn_renderer& registered_renderer();

} // namespace pelarn
