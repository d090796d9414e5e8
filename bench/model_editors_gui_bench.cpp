// One drag step of the translation editor and of the magnet on a mesh of a million
// vertices (a 1000 x 1000 grid) with half of them selected, in element mode, through
// a headless front view. Each figure is the mean of 20 steps after the drag began;
// the begin (the mesh's undo snapshot) and the end are timed apart.
//
// Then scenes of 2,000 and 8,000 one-triangle meshes in model mode: selecting every
// mesh one by one with the rotation tool current (as a Shift+click range or a script
// does), its centre read once afterwards, and one translation drag of them all. Each
// should take about four times as long for four times the meshes.
// Run by hand:
//   build/bench/model_editors_gui_bench
#include <vector>

#include "editor_bench_scene.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/rotation_editor.h"
#include "model_editors/translation_editor.h"

namespace {

// `count` one-triangle meshes in a row along x, none selected.
std::vector<pelarn::polygon_mesh*> add_triangles(int count)
{
    std::vector<pelarn::polygon_mesh*> meshes;
    for (int i = 0; i < count; ++i) {
        auto* mesh = new pelarn::polygon_mesh();
        {
            pelarn::polygon_mesh_elements e(mesh);
            const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
            e.vertices().emplace_back(pelarn::vector(x, y, 0.0f));
            e.vertices().emplace_back(pelarn::vector(x + 0.5f, y, 0.0f));
            e.vertices().emplace_back(pelarn::vector(x, y + 0.5f, 0.0f));
            e.faces().emplace_back(0, 1, 2, nullptr, false);
            mesh->build_edges({});
        }
        pelarn::document::instance().add_data(mesh);
        pelarn::model::root()->add_child(mesh);
        meshes.push_back(mesh);
    }
    pelarn::history::instance().clear();
    return meshes;
}

void time_many_meshes(int count, pelarn::model_view& view)
{
    pelarn::model_editor_manager& manager = pelarn::model_editor_manager::instance();
    pelarn::document::instance().init();
    manager.set_edit_mode(pelarn::edit_mode::models);
    const std::vector<pelarn::polygon_mesh*> meshes = add_triangles(count);

    auto* rotation = new pelarn::rotation_editor();
    manager.add_editor(rotation);
    manager.set_current(rotation);
    auto start = pelarn::bench::bench_clock::now();
    for (pelarn::polygon_mesh* mesh : meshes) mesh->set_select(true);
    const pelarn::vector centre = rotation->center();
    std::printf("%5d meshes: select each with the rotation tool %8.1f ms (centre %.1f, %.1f)\n", count,
                pelarn::bench::ms_since(start), centre.x, centre.y);

    auto* translation = new pelarn::translation_editor();
    manager.add_editor(translation);
    manager.set_current(translation);
    char name[64];
    std::snprintf(name, sizeof name, "%5d meshes: translation", count);
    pelarn::bench::timed_drag(name, *translation, view, meshes.front());

    manager.set_current(nullptr);
    for (pelarn::model_editor* e : {static_cast<pelarn::model_editor*>(rotation),
                                    static_cast<pelarn::model_editor*>(translation)}) {
        manager.remove_editor(e);
        delete e;
    }
    pelarn::document::instance().init();
    pelarn::history::instance().clear();
}

} // namespace

int main()
{
    const pelarn::bench::editor_bench_session session;
    pelarn::model_editor_manager& manager = pelarn::model_editor_manager::instance();

    auto start = pelarn::bench::bench_clock::now();
    pelarn::polygon_mesh* mesh = pelarn::bench::add_million_vertex_grid();
    std::printf("grid of %d vertices, %d selected, built in %.0f ms\n", mesh->vertex_count(),
                pelarn::bench::grid_side * pelarn::bench::grid_side / 2, pelarn::bench::ms_since(start));

    pelarn::model_view view;
    view.set_type(pelarn::model_view_type::front);
    view.set_client_size(800, 600);

    auto* translation = new pelarn::translation_editor();
    manager.add_editor(translation);
    manager.set_current(translation);
    pelarn::bench::timed_drag("translation", *translation, view, mesh);

    auto* magnet = new pelarn::magnet_editor();
    manager.add_editor(magnet);
    manager.set_current(magnet);
    magnet->set_pos(pelarn::vector(500, 500, 0));
    magnet->set_range(2000.0f);
    magnet->set_selection_only(true);
    pelarn::bench::timed_drag("magnet, selected points only", *magnet, view, mesh);
    magnet->set_selection_only(false);
    pelarn::bench::timed_drag("magnet, every point in range", *magnet, view, mesh);

    manager.set_current(nullptr);
    for (pelarn::model_editor* e : {static_cast<pelarn::model_editor*>(translation),
                                    static_cast<pelarn::model_editor*>(magnet)}) {
        manager.remove_editor(e);
        delete e;
    }
    for (int count : {2000, 8000}) time_many_meshes(count, view);
    return 0;
}
