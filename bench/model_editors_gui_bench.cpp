// One drag step of the translation editor and of the magnet on a mesh of a million
// vertices (a 1000 x 1000 grid) with half of them selected, in element mode, through
// a headless front view. Each figure is the mean of 20 steps after the drag began;
// the begin (the mesh's undo snapshot) and the end are timed apart. Run by hand:
//   build/bench/model_editors_gui_bench
#include "editor_bench_scene.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/translation_editor.h"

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
    return 0;
}
