// What a render is made of, collected before it starts: the triangle records of the
// rendered models, the lights, the camera, and the kd-tree over the triangles with
// the box it was built in. Filled on the GUI thread while no render runs; read by
// every rendering thread, through the `rendering_scene` each thread makes from it.
//
// The renderer keeps one of these; the render commands and the material thumbnails
// fill it through `renderable_model::build_render_data`, `add_light` and
// `set_camera`. Lights, cameras and materials belong to their models: only pointers
// are kept. The default camera and the two default lights live here for the whole
// life of the data.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/uv.h"
#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/default_ambient_light.h"
#include "rendering/default_rendering_camera.h"
#include "rendering/default_rendering_light.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/triangles_kd_tree.h"

namespace pelarn {

class rendering_camera;
class rendering_light;
class rendering_material;

class rendering_scene_data {
public:
    // The most triangles a leaf of the ray-tracing tree holds (two blocks of four;
    // the surface-area heuristic decides below that); its depth is chosen from the
    // triangle count.
    static constexpr int kd_tree_leaf_size = 8;
    static constexpr int kd_tree_automatic_depth = 0;

    rendering_scene_data();
    rendering_scene_data(const rendering_scene_data&) = delete;
    rendering_scene_data& operator=(const rendering_scene_data&) = delete;
    virtual ~rendering_scene_data();

    // Makes room for `additional` more triangles beyond the current count, so that a
    // model's triangles are stored with one allocation. A negative count raises
    // std::invalid_argument "negative additional count".
    void reserve_triangles(int additional);
    // Appends the triangle of three world-space corners with their vertex normals and
    // texture coordinates; a null material stands for the shared default material.
    void add_triangle(const vector (&positions)[3], const vector (&normals)[3], const uv (&uvs)[3],
                      const rendering_material* material);
    // The corner arrays the records point into. A model whose triangles share corners
    // adds each shared position and normal here once, then its triangles by index.
    rendering_vertex_arrays& vertex_arrays() { return vertex_arrays_; }
    const rendering_vertex_arrays& vertex_arrays() const { return vertex_arrays_; }
    // Appends the triangle whose corners are the given entries of `vertex_arrays`
    // (positions and normals, corner by corner), with the texture coordinates given; a
    // null material as for `add_triangle`. An index past its array raises
    // std::out_of_range "corner index out of range".
    void add_indexed_triangle(const std::uint32_t (&positions)[3], const std::uint32_t (&normals)[3],
                              const uv (&uvs)[3], const rendering_material* material);
    // Appends a light (not owned); null raises std::invalid_argument "null light".
    void add_light(rendering_light* light);
    // The default light, then the default ambient light: the lighting of a scene that
    // brings none.
    void add_default_lights();
    // Stores the camera (not owned), the default camera when null; returns it.
    rendering_camera* set_camera(rendering_camera* camera);
    // Empties the triangle and light lists and the corner arrays, and returns to the
    // default camera.
    void clear_scene();

    // The records in the order added. The kd-tree points into this list, so it does not
    // change between `build_kd_tree` and `release`.
    const std::vector<rendering_triangle>& triangles() const { return triangles_; }
    const std::vector<rendering_light*>& lights() const { return lights_; }
    rendering_camera* camera() const { return camera_; }

    default_rendering_camera& default_camera() { return default_camera_; }
    default_rendering_light& default_light() { return default_light_; }
    pelarn::default_ambient_light& default_ambient() { return default_ambient_light_; }

    // The box of every triangle corner, widened at each side by a margin drawn from
    // `scene`'s generator (a number in [0, 1) times the scene's length scale,
    // repeatable with the scene's seed): the box then never has a flat side, and no
    // corner lies on its boundary. The kd-tree is built over it and the box is stored
    // here and in `scene`; `scene` gets a new tracer over the tree, as does every scene
    // made afterwards.
    void build_kd_tree(rendering_scene& scene);
    // The box of the last `build_kd_tree`; all zero before.
    const pelarn::bounding_box& bounding_box() const { return bounding_box_; }
    // The length scale of the last `build_kd_tree`; 1 before.
    float length_scale() const { return length_scale_; }
    const triangles_kd_tree& kd_tree() const { return kd_tree_; }

    // The end of a render: frees the kd-tree, empties the light list and releases the
    // triangle and corner storage. The camera stays.
    void release();

    // A new per-thread scene over this data: the settings, the box, a ray tracer of its
    // own over the kd-tree, the camera and the light list. The renderer adds what it
    // owns itself (itself, background, toon gradation, integrator). Scenes with equal
    // seed and stream draw equal numbers.
    std::unique_ptr<rendering_scene> make_scene(const rendering_scene::settings_copy& settings,
                                                std::uint32_t base_seed, int stream_index) const;

private:
    rendering_vertex_arrays vertex_arrays_;
    std::vector<rendering_triangle> triangles_;
    std::vector<rendering_light*> lights_;
    default_rendering_camera default_camera_;
    default_rendering_light default_light_;
    pelarn::default_ambient_light default_ambient_light_;
    rendering_camera* camera_;
    pelarn::bounding_box bounding_box_;
    float length_scale_ = 1.0f;
    triangles_kd_tree kd_tree_;
};

} // namespace pelarn
