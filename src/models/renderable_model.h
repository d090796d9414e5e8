// The face of the models that hand triangles to the renderer.
#pragma once

namespace pelarn {

class rendering_scene_data;

class renderable_model {
public:
    virtual ~renderable_model() = default;

    // Hands the model's triangles to the render's scene data (the renderer's): first
    // `rendering_scene_data::reserve_triangles` with the number to come, then
    // `rendering_scene_data::add_triangle` per triangle, in world space, with the
    // face's material or none.
    virtual void build_render_data(rendering_scene_data& data) = 0;
};

} // namespace pelarn
