/*
 * Collects the triangles, lights and camera of a render, builds the kd-tree over the triangles and
 * makes the scenes that the threads work through. The order is fill, `build_kd_tree`, one
 * `make_scene` per thread, then `release`. A scene copies the box as it stands but only points to
 * the camera and the light list, so this data must outlive its scenes.
 */
#include "rendering/rendering_scene_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "rendering/bounding_box_measures.h"
#include "rendering/default_rendering_material.h"
#include "rendering/ray_tracer.h"
#include "util/error.h"

namespace pelarn {

// The camera pointer starts at a member of this same object, so it is not null even if no camera
// is ever set.
rendering_scene_data::rendering_scene_data() : camera_(&default_camera_) {}

rendering_scene_data::~rendering_scene_data() = default;

void rendering_scene_data::reserve_triangles(int additional)
{
    // Checked before the cast below, which would turn -1 into an enormous count.
    if (additional < 0)
        PELARN_THROW(std::invalid_argument, "negative additional count");
    // One model's triangles come with one allocation, but a scene of many small
    // models must not copy every triangle so far for each of them: the storage grows
    // at least by half of itself whenever it grows at all.
    const std::size_t needed = triangles_.size() + static_cast<std::size_t>(additional);
    if (needed <= triangles_.capacity()) return;
    // With 90 triangles in a capacity of 100, asking for 20 more needs 110 but reserves 150.
    triangles_.reserve(std::max(needed, triangles_.capacity() + triangles_.capacity() / 2));
}

void rendering_scene_data::add_triangle(const vector (&positions)[3], const vector (&normals)[3], const uv (&uvs)[3],
                                        const rendering_material* material)
{
    // Each call adds three positions and three normals of its own, even when a neighbour has the
    // same corners; meshes that share them go through `add_indexed_triangle`.
    triangles_.push_back(rendering_triangle::make(vertex_arrays_, positions, normals, uvs,
                                                  material ? material : &default_rendering_material::instance()));
}

void rendering_scene_data::add_indexed_triangle(const std::uint32_t (&positions)[3], const std::uint32_t (&normals)[3],
                                                const uv (&uvs)[3], const rendering_material* material)
{
    rendering_triangle t;
    t.arrays = &vertex_arrays_;
    t.material = material ? material : &default_rendering_material::instance();
    for (int k = 0; k < 3; ++k) {
        // The record is still local here, so a bad index at the last corner leaves the triangle
        // list as it was.
        if (positions[k] >= vertex_arrays_.position_count() || normals[k] >= vertex_arrays_.normal_count())
            PELARN_THROW(std::out_of_range, "corner index out of range");
        t.position_indices[k] = positions[k];
        t.normal_indices[k] = normals[k];
        t.uvs[k] = uvs[k];
    }
    triangles_.push_back(t);
}

void rendering_scene_data::add_light(rendering_light* light)
{
    if (!light)
        PELARN_THROW(std::invalid_argument, "null light");
    lights_.push_back(light);
}

void rendering_scene_data::add_default_lights()
{
    // Both lights are members, so clearing the list later drops the pointers and not the lights. A
    // second call would list them twice.
    add_light(&default_light_);
    add_light(&default_ambient_light_);
}

rendering_camera* rendering_scene_data::set_camera(rendering_camera* camera)
{
    camera_ = camera ? camera : &default_camera_;
    return camera_;
}

void rendering_scene_data::clear_scene()
{
    // Keeps the list's capacity for the next fill, while the corner arrays give theirs back. The
    // kd-tree and the box are not touched.
    triangles_.clear();
    vertex_arrays_.release();
    lights_.clear();
    camera_ = &default_camera_;
}

void rendering_scene_data::build_kd_tree(rendering_scene& scene)
{
    pelarn::bounding_box box;
    if (!triangles_.empty()) {
        const vector& first = triangles_.front().position(0);
        // Starts from a real corner because the zero box would pull in the origin: a scene
        // spanning x 5 to 7 would get 0 to 7.
        box = {first.x, first.y, first.z, first.x, first.y, first.z};
        for (const rendering_triangle& t : triangles_) {
            for (int c = 0; c < 3; ++c) box.add(t.position(c));
        }
    }
    // Measured on the tight box, before any side moves, so that all six margins share one scale.
    // Without triangles the box is still the default one.
    length_scale_ = scene_length_scale(box);
    // Six draws in a fixed order (minima x, y, z, then maxima x, y, z), so one seed
    // gives one box.
    // A margin smaller than the spacing of floats where the scene stands still moves
    // the side by one float.
    const auto widen = [this, &scene](float& side, float toward) {
        // At 1000000 floats lie 0.0625 apart, so a margin of 0.01 rounds away and a minimum side
        // steps to 999999.9375 instead. A draw of 0 takes the same path.
        const float moved = side + toward * scene.uniform() * length_scale_;
        side = moved != side ? moved : std::nextafter(side, toward * std::numeric_limits<float>::infinity());
    };
    widen(box.min_x, -1.0f);
    widen(box.min_y, -1.0f);
    widen(box.min_z, -1.0f);
    widen(box.max_x, 1.0f);
    widen(box.max_y, 1.0f);
    widen(box.max_z, 1.0f);
    bounding_box_ = box;
    scene.set_bounding_box(box);
    // The tree is only built on the next line, so `scene` must not be queried before this method
    // returns.
    scene.set_ray_tracer(std::make_unique<ray_tracer>(kd_tree_));
    kd_tree_.build(triangles_, box, kd_tree_leaf_size, kd_tree_automatic_depth);
}

void rendering_scene_data::release()
{
    // The tree goes first because it points into the triangle list freed below.
    kd_tree_.clear();
    lights_.clear();
    // Swapping with an empty temporary frees the memory, which `clear` would keep.
    std::vector<rendering_triangle>().swap(triangles_);
    vertex_arrays_.release();
}

std::unique_ptr<rendering_scene> rendering_scene_data::make_scene(const rendering_scene::settings_copy& settings,
                                                                  std::uint32_t base_seed, int stream_index) const
{
    auto scene = std::make_unique<rendering_scene>(base_seed, stream_index);
    scene->settings() = settings;
    scene->set_bounding_box(bounding_box_);
    scene->set_ray_tracer(std::make_unique<ray_tracer>(kd_tree_));
    scene->set_camera(camera_);
    // A pointer to the list itself, so its contents must stay unchanged while threads read it.
    scene->set_lights(&lights_);
    return scene;
}

} // namespace pelarn
