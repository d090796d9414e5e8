// The face of the models that hand triangles to the renderer.
#pragma once

namespace pelarn {

class pelarn_renderer;

class renderable_model {
public:
    virtual ~renderable_model() = default;

    virtual void build_render_data(pelarn_renderer& renderer) = 0;
};

} // namespace pelarn
