/*
 * Builds the closed box scene in the one shared document and saves it once per algorithm.
 * write_example resets that document first, then build_scene fills it with materials, meshes,
 * light and camera, and the renderer settings follow before the save, so this order has to stay.
 * The helpers reach the document, the root model, the material list and the renderer through
 * global accessors, which is why they return only plain pointers or nothing. What is written here
 * is also the raw text that the hostile batch test edits.
 */
#include "app/example_scenes.h"

#include <cmath>
#include <memory>

#include "core/document.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "models/default_model_view_camera.h"
#include "models/model.h"
#include "models/plane_light.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"

namespace pelarn::test {

namespace {

// The box spans -500 .. 500 across and in depth, 0 .. 1000 in height.
constexpr float half_side = 500.0f;
// Box and cylinder meshes are placed by centre and size, so half of this height is the room's
// centre: 500, with a size of 1000, puts the floor at y = 0.
constexpr float room_height = 1000.0f;
// Bright enough to light the box, dim enough that the white walls stay below 1.
constexpr float light_intensity = 0.4f;
constexpr int photon_count = 200000;
constexpr float photon_gather_distance = 150.0f;

// The document receives the new material as a raw pointer and nothing here deletes it; the
// returned pointer is for assigning to faces. The material goes into the document before it is
// listed.
normal_material* add_material(const std::string& name, const color_t<float>& diffuse, float specular)
{
    auto* m = new normal_material();
    // Comes before the other setters, so that they run with the thumbnail suspended.
    m->set_suspend_thumbnail(true);
    m->set_name(name);
    m->set_diffuse_color(diffuse);
    m->set_specular(specular);
    document::instance().add_data(m);
    find_material_list()->push_back(m);
    return m;
}

// release() ends the unique_ptr's ownership before the mesh is handed to the document; the
// returned pointer is only borrowed, for painting the faces afterwards.
polygon_mesh* add_mesh(std::unique_ptr<polygon_mesh> mesh, const std::string& name)
{
    polygon_mesh* m = mesh.release();
    m->set_name(name);
    document::instance().add_data(m);
    model::root()->add_child(m);
    return m;
}

void paint_all_faces(polygon_mesh& mesh, material* m)
{
    polygon_mesh_elements elements(&mesh);
    for (face& f : elements.faces()) f.material = m;
}

// The walls face inwards; the one on the -x side is red, on the +x side green.
void build_room(material* white, material* red, material* green)
{
    std::unique_ptr<polygon_mesh> room =
        new_box_mesh(vector(0, room_height / 2, 0), vector(2 * half_side, room_height, 2 * half_side), 1, 1, 1);
    // Reversed before the normals are computed below: from here on the wall on the -x side has a
    // normal towards +x, which the choice of red and green relies on.
    room->reverse_faces(false);
    {
        // The inner scope ends this object before the room is moved away.
        polygon_mesh_elements elements(room.get());
        const std::vector<vertex>& v = elements.vertices();
        for (face& f : elements.faces()) {
            const vector n = cross_product(v[f.vertex_indices[1]].pos - v[f.vertex_indices[0]].pos,
                                   v[f.vertex_indices[2]].pos - v[f.vertex_indices[0]].pos);
            // The normal is not normalised, as only its components are compared. A side wall gives
            // about (1000000, 0, 0), so 1000000 > 0 holds; the floor gives (0, 1000000, 0), where
            // 0 > 1000000 fails and the face turns white.
            const bool side_wall = std::abs(n.x) > std::abs(n.y) + std::abs(n.z);
            f.material = !side_wall ? white : n.x > 0 ? red : green;
        }
    }
    add_mesh(std::move(room), "room");
}

// Adds four meshes and one light, the number example_model_count promises; a model added or
// dropped here changes that constant too.
void build_scene()
{
    material* white = add_material("white", color_t<float>(0.8f, 0.8f, 0.8f), 0.0f);
    material* red = add_material("red", color_t<float>(0.8f, 0.15f, 0.1f), 0.0f);
    material* green = add_material("green", color_t<float>(0.15f, 0.7f, 0.15f), 0.0f);
    material* yellow = add_material("yellow", color_t<float>(0.85f, 0.75f, 0.2f), 0.3f);
    material* blue = add_material("blue", color_t<float>(0.2f, 0.3f, 0.85f), 0.5f);

    build_room(white, red, green);
    polygon_mesh* sphere = add_mesh(new_sphere_mesh(vector(-220, 180, -120), vector(360, 360, 360), 24, 12), "sphere");
    paint_all_faces(*sphere, yellow);
    polygon_mesh* cube = add_mesh(new_box_mesh(vector(170, 130, 20), vector(260, 260, 260), 1, 1, 1), "cube");
    paint_all_faces(*cube, white);
    polygon_mesh* cylinder =
        add_mesh(new_cylinder_mesh(vector(260, 200, -300), vector(200, 400, 200), 20, 1, 1), "cylinder");
    paint_all_faces(*cylinder, blue);

    auto* light = new plane_light();
    light->set_name("ceiling light");
    document::instance().add_data(light);
    model::root()->add_child(light);
    // This places the light at y = 990, just under the ceiling and facing straight down. The
    // hostile batch test moves the focus to 0 990 0 to make the two coincide, so both places
    // change together.
    light->set_pos(vector(0, room_height - 10, 0));
    light->set_focus(vector(0, 0, 0));
    light->set_width(300);
    light->set_height(300);
    light->set_intensity(light_intensity);

    default_model_view_camera* camera = default_model_view_camera::instance();
    // z = 480 keeps the camera 20 units inside the front wall at z = 500.
    camera->set_pos(vector(0, 560, half_side - 20));
    camera->set_focus(vector(0, 420, 0));
    camera->set_zoom(15);
}

void set_up_renderer(rendering_gi_algorithm algorithm)
{
    pelarn_renderer* renderer = find_renderer();
    renderer->resize_image(example_image_width, example_image_height);
    renderer->set_use_gi(true);
    renderer->set_gi_algorithm(algorithm);
    renderer->set_use_cache(true);
    // The hostile batch test finds these settings as text in the path tracing example
    // (sampling_count 16, anti_alias 2) and lowers both to 1. Other numbers here need the same
    // change there, or its renders become slow.
    renderer->set_sampling_count(algorithm == gi_path_tracing ? 16 : 32);
    renderer->set_anti_alias(algorithm == gi_path_tracing ? 2 : 1);
    renderer->set_thread_count(0);
    if (algorithm == gi_photon_map) {
        // The box is a thousand units wide: more photons, gathered from further away,
        // than the defaults give a small scene.
        renderer->photon_map().set_max_photon_count(photon_count);
        renderer->photon_map().set_max_gather_dist(photon_gather_distance);
    }
}

} // namespace

const std::vector<example_document>& example_documents()
{
    static const std::vector<example_document> list = {
        {"box_final_gathering.pelarn", gi_final_gathering},
        {"box_path_tracing.pelarn", gi_path_tracing},
        {"box_photon_mapping.pelarn", gi_photon_map},
    };
    return list;
}

std::string write_example(const example_document& example, const std::string& folder)
{
    document::instance().init();
    build_scene();
    set_up_renderer(example.algorithm);
    const std::string path = folder + "/" + example.file_name;
    document::instance().save(path);
    return path;
}

} // namespace pelarn::test
