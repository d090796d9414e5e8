// Ordinary inputs whose handling once grew with the square of their size, each timed
// at 1x, 10x and 100x (or as its case says) in this one process. Every line gives the
// case, the size and the wall time; each "growth" line the time of a size over the
// time of the size before: about 10 is linear, about 100 quadratic (3 and 9 for a
// case timed at 1x, 3x and 9x). The cases:
//   fan_edges          the edges of a fan of triangles round one vertex
//   fan_obj_import     an OBJ file of such a fan, imported
//   fan_open           a native document holding such a fan, opened
//   dxf_strip_import   a DXF file of that many unit quads in a row, each sharing
//                      its side's two corners with the next, imported and closed
//   empty_meshes_open  a native document of empty meshes, opened
//   joint_chain_open   a native document of one skeleton whose joints form a chain,
//                      opened, asked for its bounding box, and closed
//   rotated_joint_chain_open  the same with a different turn at every joint
//   deep_chain_build   models nested one in the next, each added under the last as
//                      a script adds them
//   deep_chain_save    such a chain saved as a native document
//   deep_chain_close   such a chain closed (the document cleared)
//   deep_chain_open    such a chain saved, then opened and closed
//   zeroed_mqo_line_import  an MQO object whose vertex list of that many vertices
//                      stands on one line, every number "nan" (read as 0 and noted),
//                      imported and closed; timed at 1x, 3x and 9x
//   deep_mqo_import    an MQO file whose objects nest one in the next, imported and
//                      closed (below the deepest level a document keeps, the objects
//                      are placed side by side on that level)
//   rotated_chain_build  a chain of models each turned against its parent by a
//                      different turn, added under the last as a script adds them
//   rotated_chain_open such a chain saved, then opened and closed (a file is read
//                      from the bottom up, so each model is linked below a free one)
//   rotated_chain_scene such a chain made ready for a render (the renderer's scene
//                      filled from the document, as a render starts)
//   obj_groups_render  an OBJ file of one-triangle groups (one mesh each), imported,
//                      rendered and closed
//   materials_render   a native document of one mesh whose every triangle has a
//                      material of its own, opened, rendered and closed
//   texture_layers_render  a native document of one triangle whose material has
//                      that many texture layers (checker sources, every type but
//                      trimming and displacement), opened, rendered and closed
//   nested_sub_objects_open  a native document whose one object nests that many
//                      sub-objects one in the next, opened (refused past the depth
//                      no document reaches: the time to the refusal)
//   nested_settings_read  a settings file whose entry nests that many elements one
//                      in the next, read as the program reads it at start-up
//                      (refused with a warning: the time to the refusal)
//   fan_render         a native document holding a fan of triangles round one
//                      vertex, opened, rendered and closed
//   dof_radius         the depth of field on a 200 x 150 picture whose every pixel
//                      is blurred with a disc of that radius (at 200 most of each
//                      disc falls outside the picture and is dropped)
// A render here is the command-line one on a 32 x 24 image with one thread.
// The cases in the window (OBJ groups, deep nesting and joint chains with the main
// window open) are timed by input_growth_gui_bench.
// Run: taskset -c 2 build/bench/input_growth_bench [case ...] (no names: every case).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/intl.h>

#include "app/application_startup.h"
#include "app/set_up_render_scene.h"
#include "materials/material_lists.h"
#include "materials/normal_material.h"
#include "materials/proc_textures/check_texture.h"
#include "materials/texture.h"
#include "rendering/default_rendering_camera.h"
#include "rendering/effects/circle_dof_matrix_creator.h"
#include "rendering/effects/dof_effect.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/pelarn_renderer_run.h"
#include "rendering/rendering_image_accessor.h"
#include "rendering/rendering_scene.h"
#include "headless_startup.h"
#include "core/document.h"
#include "core/pelarn_config.h"
#include "core/history.h"
#include "core/quaternion.h"
#include "core/trs_transform.h"
#include "models/group_model.h"
#include "models/mesh_edge_build.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"
#include "util/warnings.h"
#include "util/xml_initializer.h"

namespace {

namespace fs = std::filesystem;
using growth_clock = std::chrono::steady_clock;

void start_once() { pelarn::bench::start_headless_once(); }

pelarn::document& doc() { return pelarn::document::instance(); }

void reset_document()
{
    doc().init();
    pelarn::history::instance().clear();
}

double seconds_since(growth_clock::time_point start)
{
    return std::chrono::duration<double>(growth_clock::now() - start).count();
}

fs::path scratch(const std::string& name)
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("pelarn_growth_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder / name;
}

std::vector<pelarn::face> fan_faces(int triangles)
{
    std::vector<pelarn::face> faces;
    faces.reserve(static_cast<std::size_t>(triangles));
    for (int i = 0; i < triangles; ++i) faces.emplace_back(0, i + 1, i + 2, nullptr, false);
    return faces;
}

// The rim's vertices 0.02 apart, farther than an import welds.
std::vector<pelarn::vertex> fan_vertices(int triangles)
{
    std::vector<pelarn::vertex> vertices{pelarn::vertex(pelarn::vector())};
    const double radius = 0.02 * (triangles + 1) / 6.283185307179586;
    for (int i = 0; i <= triangles; ++i) {
        const double a = 6.283185307179586 * i / (triangles + 1);
        vertices.emplace_back(pelarn::vector(static_cast<float>(radius * std::cos(a)), 0.0f,
                                             static_cast<float>(radius * std::sin(a))));
    }
    return vertices;
}

double fan_edges(int triangles)
{
    std::vector<pelarn::face> faces = fan_faces(triangles);
    std::vector<pelarn::edge> edges;
    const auto start = growth_clock::now();
    pelarn::build_face_edges(faces, static_cast<std::size_t>(triangles) + 2, edges);
    return seconds_since(start);
}

double fan_obj_import(int triangles)
{
    const std::string path = scratch("fan_" + std::to_string(triangles) + ".obj").string();
    {
        std::ofstream out(path);
        for (const pelarn::vertex& v : fan_vertices(triangles))
            out << "v " << std::setprecision(9) << v.pos.x << ' ' << v.pos.y << ' ' << v.pos.z << '\n';
        for (int i = 0; i < triangles; ++i) out << "f 1 " << i + 2 << ' ' << i + 3 << '\n';
    }
    reset_document();
    const auto start = growth_clock::now();
    doc().import_other_file(path);
    const double seconds = seconds_since(start);
    reset_document();
    fs::remove(path);
    return seconds;
}

// Times importing the file into an empty document and closing it; removes the file.
double time_import_and_close(const std::string& path)
{
    reset_document();
    const auto start = growth_clock::now();
    doc().import_other_file(path);
    reset_document();
    const double seconds = seconds_since(start);
    fs::remove(path);
    return seconds;
}

double dxf_strip_import(int quads)
{
    const std::string path = scratch("strip_" + std::to_string(quads) + ".dxf").string();
    {
        std::ofstream out(path);
        out << "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < quads; ++i) {
            const int x[] = {i, i + 1, i + 1, i};
            const int y[] = {0, 0, 1, 1};
            out << "0\n3DFACE\n8\nlayer1\n";
            for (int k = 0; k < 4; ++k)
                out << 10 + k << '\n' << x[k] << '\n' << 20 + k << '\n' << y[k] << '\n' << 30 + k << "\n0\n";
        }
        out << "0\nENDSEC\n0\nEOF\n";
    }
    return time_import_and_close(path);
}

// Saves the document, empties it and times opening the file again (and what
// `after_open` does then).
double time_reopen(const std::string& name, const std::function<void()>& after_open = nullptr)
{
    const std::string path = scratch(name).string();
    doc().save(path);
    reset_document();
    const auto start = growth_clock::now();
    doc().load(path);
    if (after_open) after_open();
    reset_document();
    const double seconds = seconds_since(start);
    fs::remove(path);
    return seconds;
}

// Saves what `fill` adds to an empty document, then times opening it.
double open_seconds(const std::string& name, const std::function<void()>& fill,
                    const std::function<void()>& after_open = nullptr)
{
    reset_document();
    {
        const pelarn::history_suspend_scope quiet;
        fill();
    }
    return time_reopen(name + ".pelarn", after_open);
}

void add_model(pelarn::model* m)
{
    doc().add_data(m);
    pelarn::model::root()->add_child(m);
}

double fan_open(int triangles)
{
    return open_seconds("fan_" + std::to_string(triangles), [triangles] {
        auto* mesh = new pelarn::polygon_mesh();
        {
            pelarn::polygon_mesh_elements edit(mesh);
            edit.vertices() = fan_vertices(triangles);
            edit.faces() = fan_faces(triangles);
            mesh->build_edges({});
        }
        add_model(mesh);
    });
}

double empty_meshes_open(int meshes)
{
    return open_seconds("empty_" + std::to_string(meshes), [meshes] {
        for (int i = 0; i < meshes; ++i) add_model(new pelarn::polygon_mesh());
    });
}

// Times opening a skeleton of one chain of `joints` joints, the root at the origin
// and each next joint made by `make_joint(skeleton, i)`, then working out the
// skeleton's bounds (which reads every joint's matrix).
double joint_chain_open_seconds(const std::string& name, int joints,
                                const std::function<pelarn::joint*(pelarn::skeleton&, int)>& make_joint)
{
    return open_seconds(
        name + "_" + std::to_string(joints),
        [joints, &make_joint] {
            auto* s = new pelarn::skeleton();
            add_model(s);
            pelarn::skeleton_elements edit(*s);
            auto* last = new pelarn::joint(*s, pelarn::vector());
            edit.add_root(last);
            for (int i = 1; i < joints; ++i) {
                pelarn::joint* j = make_joint(*s, i);
                last->link_child(j);
                last = j;
            }
        },
        [] {
            for (pelarn::model* m : pelarn::model::all()) {
                if (auto* s = dynamic_cast<pelarn::skeleton*>(m)) (void)s->bounding_box();
            }
        });
}

double joint_chain_open(int joints)
{
    return joint_chain_open_seconds("chain", joints, [](pelarn::skeleton& s, int) {
        return new pelarn::joint(s, pelarn::vector(0.0f, 0.0f, 0.01f));
    });
}

// A general turn for the i'th link of a chain: a different axis and angle at each
// level, so no two levels' products come out the same.
pelarn::quaternion chain_turn(int i)
{
    const pelarn::vector axis =
        pelarn::vector(1.0f, 0.3f * static_cast<float>(i % 7), 0.7f - 0.1f * static_cast<float>(i % 5)).get_normalized();
    return pelarn::quaternion::from_rotation(17.0f + static_cast<float>(i % 23), axis);
}

double rotated_joint_chain_open(int joints)
{
    return joint_chain_open_seconds("turned_chain", joints, [](pelarn::skeleton& s, int i) {
        auto* j = new pelarn::joint(s);
        j->set_transform(pelarn::trs_transform(pelarn::vector(0.0f, 0.0f, 0.01f), chain_turn(i),
                                               pelarn::vector(1.0f, 1.0f, 1.0f)));
        return j;
    });
}

// A chain of `models` group models under the root, each the only child of the one
// before, linked as a script links them: added to the document, then to the last.
double build_deep_chain(int models)
{
    reset_document();
    const pelarn::history_suspend_scope quiet;
    const auto start = growth_clock::now();
    pelarn::model* parent = pelarn::model::root();
    for (int i = 0; i < models; ++i) {
        auto* g = new pelarn::group_model();
        doc().add_data(g);
        parent->add_child(g);
        parent = g;
    }
    return seconds_since(start);
}

// Such a chain whose every model is turned and moved against its parent.
double build_rotated_chain(int models)
{
    reset_document();
    const pelarn::history_suspend_scope quiet;
    const auto start = growth_clock::now();
    pelarn::model* parent = pelarn::model::root();
    for (int i = 0; i < models; ++i) {
        auto* g = new pelarn::group_model();
        g->set_transform_matrix(
            pelarn::trs_transform(pelarn::vector(0.0f, 0.0f, 0.01f), chain_turn(i), pelarn::vector(1.0f, 1.0f, 1.0f))
                .matrix());
        doc().add_data(g);
        parent->add_child(g);
        parent = g;
    }
    return seconds_since(start);
}

double rotated_chain_build(int models)
{
    const double seconds = build_rotated_chain(models);
    reset_document();
    return seconds;
}

double rotated_chain_open(int models)
{
    build_rotated_chain(models);
    return time_reopen("turned_models_" + std::to_string(models) + ".pelarn");
}

double rotated_chain_scene(int models)
{
    build_rotated_chain(models);
    const auto start = growth_clock::now();
    pelarn::set_up_render_scene(true);
    const double seconds = seconds_since(start);
    reset_document();
    return seconds;
}

double deep_chain_build(int models)
{
    const double seconds = build_deep_chain(models);
    reset_document();
    return seconds;
}

double deep_chain_save(int models)
{
    build_deep_chain(models);
    const std::string path = scratch("chain_" + std::to_string(models) + ".pelarn").string();
    const auto start = growth_clock::now();
    doc().save(path);
    const double seconds = seconds_since(start);
    reset_document();
    fs::remove(path);
    return seconds;
}

double deep_chain_close(int models)
{
    build_deep_chain(models);
    const auto start = growth_clock::now();
    reset_document();
    return seconds_since(start);
}

double deep_chain_open(int models)
{
    build_deep_chain(models);
    return time_reopen("chain_" + std::to_string(models) + ".pelarn");
}

// Each object one level below the one before, with one triangle.
std::string deep_mqo_text(int objects)
{
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\n\n";
    text.reserve(static_cast<std::size_t>(objects) * 120);
    for (int i = 0; i < objects; ++i) {
        text += "Object \"o" + std::to_string(i) + "\" {\n\tdepth " + std::to_string(i) +
                "\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\n";
    }
    return text + "Eof\n";
}

double deep_mqo_import(int objects)
{
    const std::string path = scratch("deep_" + std::to_string(objects) + ".mqo").string();
    std::ofstream(path) << deep_mqo_text(objects);
    return time_import_and_close(path);
}

double zeroed_mqo_line_import(int vertices)
{
    const std::string path = scratch("zeroed_line_" + std::to_string(vertices) + ".mqo").string();
    {
        std::string line;
        line.reserve(static_cast<std::size_t>(vertices) * 12);
        for (int i = 0; i < vertices; ++i) line += "nan nan nan ";
        std::ofstream(path) << "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n\tvertex " << vertices
                            << " {\n\t\t" << line << "\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\nEof\n";
    }
    return time_import_and_close(path);
}

// Fills the renderer's scene from the document and renders it on one thread, as the
// command line does, into a small image.
void render_document_once()
{
    pelarn::pelarn_renderer* renderer = pelarn::find_renderer();
    renderer->resize_image(32, 24);
    pelarn::set_up_render_scene(true);
    if (!pelarn::render_to_completion(*renderer, 1, pelarn::render_progress_callback(), 10))
        throw std::runtime_error("nothing rendered");
}

// One triangle per group, side by side along x, each group its own mesh.
double obj_groups_render(int groups)
{
    const std::string path = scratch("groups_" + std::to_string(groups) + ".obj").string();
    {
        std::ofstream out(path);
        for (int i = 0; i < groups; ++i) {
            // A unit apart, far more than an import welds.
            const int x = i - groups / 2;
            out << "g g" << i << "\nv " << x << " -0.5 0\nv " << x + 0.5 << " -0.5 0\nv " << x
                << " 0.5 0\nf " << 3 * i + 1 << ' ' << 3 * i + 2 << ' ' << 3 * i + 3 << '\n';
        }
    }
    reset_document();
    const auto start = growth_clock::now();
    doc().import_other_file(path);
    render_document_once();
    reset_document();
    const double seconds = seconds_since(start);
    fs::remove(path);
    return seconds;
}

pelarn::normal_material* add_material()
{
    auto* m = new pelarn::normal_material();
    m->set_suspend_thumbnail(true);
    doc().add_data(m);
    pelarn::find_material_list()->push_back(m);
    return m;
}

double materials_render(int materials)
{
    return open_seconds(
        "materials_" + std::to_string(materials),
        [materials] {
            auto* mesh = new pelarn::polygon_mesh();
            {
                pelarn::polygon_mesh_elements edit(mesh);
                for (int i = 0; i < materials; ++i) {
                    const float x = 2.0f * static_cast<float>(i) / static_cast<float>(materials) - 1.0f;
                    const int first = static_cast<int>(edit.vertices().size());
                    edit.vertices().emplace_back(pelarn::vector(x, -0.5f, 0.0f));
                    edit.vertices().emplace_back(pelarn::vector(x + 1.0f / materials, -0.5f, 0.0f));
                    edit.vertices().emplace_back(pelarn::vector(x, 0.5f, 0.0f));
                    pelarn::normal_material* m = add_material();
                    m->set_diffuse(static_cast<float>(i % 7) / 7.0f);
                    edit.faces().emplace_back(first, first + 1, first + 2, m, false);
                }
                mesh->build_edges({});
            }
            add_model(mesh);
        },
        render_document_once);
}

double texture_layers_render(int layers)
{
    return open_seconds(
        "layers_" + std::to_string(layers),
        [layers] {
            pelarn::normal_material* m = add_material();
            auto* source = new pelarn::check_texture();
            doc().add_data(source);
            pelarn::find_texture_source_list()->push_back(source);
            const pelarn::texture_type types[] = {pelarn::texture_type::Diffuse, pelarn::texture_type::Specular,
                                                  pelarn::texture_type::Reflection, pelarn::texture_type::Transmission,
                                                  pelarn::texture_type::Radiation, pelarn::texture_type::Backlight,
                                                  pelarn::texture_type::Bump};
            for (int i = 0; i < layers; ++i) {
                auto* layer = new pelarn::texture();
                doc().add_data(layer);
                layer->set_source(source);
                layer->set_texture_type(types[i % 7]);
                layer->set_alpha(0.01f);
                m->textures().push_back(layer);
            }
            auto* mesh = new pelarn::polygon_mesh();
            {
                pelarn::polygon_mesh_elements edit(mesh);
                edit.vertices() = {pelarn::vertex(pelarn::vector(-1.0f, -1.0f, 0.0f)),
                                   pelarn::vertex(pelarn::vector(1.0f, -1.0f, 0.0f)),
                                   pelarn::vertex(pelarn::vector(0.0f, 1.0f, 0.0f))};
                edit.faces() = {pelarn::face(0, 1, 2, m, false)};
                mesh->build_edges({});
            }
            add_model(mesh);
        },
        render_document_once);
}

double fan_render(int triangles)
{
    return open_seconds(
        "fan_render_" + std::to_string(triangles),
        [triangles] {
            auto* mesh = new pelarn::polygon_mesh();
            {
                pelarn::polygon_mesh_elements edit(mesh);
                edit.vertices() = fan_vertices(triangles);
                edit.faces() = fan_faces(triangles);
                mesh->build_edges({});
            }
            add_model(mesh);
        },
        render_document_once);
}

// `levels` elements, one in the next, as the text of `<tag>`s.
std::string nest_of(const std::string& open, const std::string& close, int levels)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(levels) * (open.size() + close.size()));
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

double nested_sub_objects_open(int levels)
{
    const std::string path = scratch("nested_" + std::to_string(levels) + ".pelarn").string();
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<pelarn-document xmlns=\"urn:pelarn:document\" version=\"0.3.5\">\n"
                           "<object classname=\"group_model\" id=\"id1\">"
                        << nest_of("<sub-object name=\"s\">", "</sub-object>", levels)
                        << "</object>\n</pelarn-document>\n";
    reset_document();
    const auto start = growth_clock::now();
    try {
        doc().load(path);
    } catch (const std::exception&) {
        // Refused: the time until then is what is measured.
    }
    const double seconds = seconds_since(start);
    reset_document();
    fs::remove(path);
    return seconds;
}

double nested_settings_read(int levels)
{
    const std::string path = scratch("config_" + std::to_string(levels) + ".xml").string();
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<pelarn-config xmlns=\"urn:pelarn:config\">\n<int name=\"history_size\">50</int>\n"
                           "<string name=\"x\">"
                        << nest_of("<a>", "</a>", levels) << "</string>\n</pelarn-config>\n";
    // The warning the refusal gives goes nowhere: only the time counts here.
    pelarn::set_warning_receiver([](const std::string&) {});
    const auto start = growth_clock::now();
    { const pelarn::pelarn_config config(path); }
    const double seconds = seconds_since(start);
    pelarn::set_warning_receiver({});
    fs::remove(path);
    return seconds;
}

// The camera at the origin looks at a focus 10 away with zoom 10: a lens of focal
// length 5, under which a pixel at depth 1e8 has a blur radius of the intensity times
// the picture's height over 24.
double dof_radius(int radius)
{
    constexpr int w = 200;
    constexpr int h = 150;
    pelarn::hdri image(w, h, pelarn::color_t<float>(0.5f, 0.25f, 0.125f));
    pelarn::depth_buffer depths(w, h);
    depths.fill(1e8f);
    pelarn::pixel_buffer<pelarn::vector> normals(w, h);
    pelarn::default_rendering_camera camera;
    camera.state().pos = pelarn::vector(0, 0, 0);
    camera.state().focus = pelarn::vector(0, 0, -10);
    camera.state().zoom = 10.0f;
    pelarn::rendering_scene scene(0);
    scene.set_camera(&camera);
    pelarn::dof_effect effect;
    effect.add_creator(new pelarn::circle_dof_matrix_creator);
    effect.set_use_dof(true);
    effect.set_intensity((static_cast<float>(radius) + 0.5f) * 24.0f / static_cast<float>(h));
    effect.prepare(scene);
    pelarn::rendering_image_accessor accessor(&image, &depths, &normals, wxRect(0, 0, w, h));
    const auto start = growth_clock::now();
    effect.apply(accessor, *pelarn::find_renderer());
    return seconds_since(start);
}

struct growth_case {
    const char* name;
    double (*run)(int);
    int base;
    // Each size over the one before.
    int factor = 10;
};

} // namespace

int main(int argc, char** argv)
{
    start_once();
    const growth_case cases[] = {
        {"fan_edges", &fan_edges, 3000},
        {"fan_obj_import", &fan_obj_import, 10000},
        {"fan_open", &fan_open, 3000},
        {"dxf_strip_import", &dxf_strip_import, 6000},
        {"empty_meshes_open", &empty_meshes_open, 1000},
        {"joint_chain_open", &joint_chain_open, 600},
        {"rotated_joint_chain_open", &rotated_joint_chain_open, 600},
        {"deep_chain_build", &deep_chain_build, 1000},
        {"deep_chain_save", &deep_chain_save, 1000},
        {"deep_chain_close", &deep_chain_close, 1000},
        {"deep_chain_open", &deep_chain_open, 1000},
        {"zeroed_mqo_line_import", &zeroed_mqo_line_import, 20000, 3},
        {"deep_mqo_import", &deep_mqo_import, 1000},
        {"rotated_chain_build", &rotated_chain_build, 600},
        {"rotated_chain_open", &rotated_chain_open, 600},
        {"rotated_chain_scene", &rotated_chain_scene, 600},
        {"obj_groups_render", &obj_groups_render, 1000},
        {"materials_render", &materials_render, 100},
        {"texture_layers_render", &texture_layers_render, 50},
        {"nested_sub_objects_open", &nested_sub_objects_open, 1000},
        {"nested_settings_read", &nested_settings_read, 1000},
        {"fan_render", &fan_render, 1000},
        {"dof_radius", &dof_radius, 2},
    };
    constexpr int runs_of_step[] = {5, 3, 1};
    std::printf("one thread, wall time; load the machine lightly\n");
    for (const growth_case& c : cases) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || std::string(argv[i]) == c.name;
        if (!wanted) continue;
        double previous = 0.0;
        for (int size = c.base, step = 0; step < 3; ++step, size *= c.factor) {
            // The median of a few runs where a run is short; one run of the largest.
            std::vector<double> runs;
            try {
                for (int run = 0; run < runs_of_step[step]; ++run) runs.push_back(c.run(size));
            } catch (const std::exception& e) {
                std::printf("%s size %d: refused: %s\n", c.name, size, e.what());
                reset_document();
                break;
            }
            std::sort(runs.begin(), runs.end());
            const double seconds = runs[runs.size() / 2];
            std::printf("%s size %d: %.4f s (median of %zu)\n", c.name, size, seconds, runs.size());
            if (step > 0) std::printf("%s growth %dx: %.1f\n", c.name, size / c.base, seconds / previous);
            std::fflush(stdout);
            previous = seconds;
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch("").parent_path(), ignored);
    return 0;
}
