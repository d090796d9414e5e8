// One stroke step of the clay brush and of the skin weight painter on a mesh of a
// million vertices (a 1000 x 1000 grid), in element mode, through a headless front
// view at one pixel per unit, with brushes of 20 and 100 pixels. Each figure is the
// mean of 20 steps after the stroke began; the begin (the mesh's undo snapshot and
// per-vertex stroke records) and the end (the undo record) are timed apart. Run by
// hand:
//   build/bench/brush_editors_gui_bench
#include <cstdio>

#include "editor_bench_scene.h"
#include "model_editors/clay_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/skin_weight_painter.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"

namespace {

pelarn::skeleton* brush_bench_skeleton()
{
    auto* s = new pelarn::skeleton();
    pelarn::document::instance().add_data(s);
    pelarn::model::root()->add_child(s);
    {
        pelarn::skeleton_elements edit(*s);
        auto* root = new pelarn::joint(*s, pelarn::vector(0, 0, 0));
        edit.add_root(root);
        root->add_child(new pelarn::joint(*s, pelarn::vector(0, 1000, 0)), true);
    }
    pelarn::history::instance().clear();
    return s;
}

} // namespace

int main()
{
    const pelarn::bench::editor_bench_session session;
    pelarn::model_editor_manager& manager = pelarn::model_editor_manager::instance();

    auto start = pelarn::bench::bench_clock::now();
    pelarn::polygon_mesh* mesh = pelarn::bench::add_million_vertex_grid();
    std::printf("grid of %d vertices built in %.0f ms\n", mesh->vertex_count(), pelarn::bench::ms_since(start));

    pelarn::model_view view;
    view.set_type(pelarn::model_view_type::front);
    view.set_client_size(800, 600);

    auto* clay = new pelarn::clay_editor();
    manager.add_editor(clay);
    manager.set_current(clay);
    for (int size : {20, 100}) {
        clay->set_brush_size(size);
        clay->set_clay_type(pelarn::clay_type::along_normal);
        std::printf("brush %d pixels\n", size);
        pelarn::bench::timed_drag("  clay along normals", *clay, view, mesh);
        clay->set_clay_type(pelarn::clay_type::smoothing);
        pelarn::bench::timed_drag("  clay smoothing", *clay, view, mesh);
    }

    start = pelarn::bench::bench_clock::now();
    pelarn::skeleton* bones = brush_bench_skeleton();
    mesh->set_bound_skeleton(bones);
    pelarn::history::instance().clear();
    std::printf("bound to a skeleton of 2 joints in %.0f ms\n", pelarn::bench::ms_since(start));
    auto* painter = new pelarn::skin_weight_painter();
    manager.add_editor(painter);
    manager.set_current(painter);
    painter->set_target(bones, bones->joints()[1]->id());
    for (int size : {20, 100}) {
        painter->set_brush_size(size);
        std::printf("brush %d pixels\n", size);
        painter->set_paint_type(pelarn::skin_weight_paint_type::replace);
        pelarn::bench::timed_drag("  weight paint, replace", *painter, view, mesh);
        painter->set_paint_type(pelarn::skin_weight_paint_type::smooth);
        pelarn::bench::timed_drag("  weight paint, smooth", *painter, view, mesh);
    }
    return 0;
}
