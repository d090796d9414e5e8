// One drag step of the translation editor and of the magnet on a mesh of a million
// vertices (a 1000 x 1000 grid) with half of them selected, in element mode, through
// a headless front view. Each figure is the mean of 20 steps after the drag began;
// the begin (the mesh's undo snapshot) and the end are timed apart. Run by hand:
//   build/bench/model_editors_gui_bench
#include <chrono>
#include <cstdio>

#include <wx/init.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/translation_editor.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/view/model_view.h"

namespace {

using bench_clock = std::chrono::steady_clock;

double bench_ms_since(bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

constexpr int bench_side = 1000;
constexpr int bench_steps = 20;

pelarn::polygon_mesh* bench_add_grid()
{
    auto* mesh = new pelarn::polygon_mesh();
    {
        pelarn::polygon_mesh_elements e(mesh);
        e.vertices().reserve(static_cast<std::size_t>(bench_side) * bench_side);
        for (int row = 0; row < bench_side; ++row)
            for (int column = 0; column < bench_side; ++column) {
                e.vertices().emplace_back(pelarn::vector(static_cast<float>(column), static_cast<float>(row), 0.0f));
                e.vertices().back().select = column < bench_side / 2;
            }
        for (int row = 0; row + 1 < bench_side; ++row)
            for (int column = 0; column + 1 < bench_side; ++column) {
                const int v = row * bench_side + column;
                e.faces().emplace_back(v, v + 1, v + bench_side + 1, v + bench_side, nullptr, false);
            }
        mesh->build_edges({});
    }
    pelarn::document::instance().add_data(mesh);
    pelarn::model::root()->add_child(mesh);
    mesh->set_select(true);
    pelarn::history::instance().clear();
    return mesh;
}

void bench_drag(const char* name, pelarn::model_editor& editor, pelarn::model_view& view, pelarn::object* pressed)
{
    pelarn::mouse_drag_tracker& t = view.tracker();
    t.start = t.current = t.previous = pelarn::screen_point(100, 100);
    t.modifiers = 0;
    view.set_pressed(pressed, 0);
    auto start = bench_clock::now();
    t.current = pelarn::screen_point(101, 100);
    editor.on_drag_begin(view);
    const double begin_ms = bench_ms_since(start);
    start = bench_clock::now();
    for (int i = 0; i < bench_steps; ++i) {
        t.previous = t.current;
        t.current = pelarn::screen_point(102 + i, 100 - i);
        editor.on_drag(view);
    }
    const double step_ms = bench_ms_since(start) / bench_steps;
    start = bench_clock::now();
    editor.on_drag_end(view);
    const double end_ms = bench_ms_since(start);
    std::printf("%-34s begin %8.1f ms   one step %8.1f ms   end %8.1f ms\n", name, begin_ms, step_ms, end_ms);
    pelarn::history::instance().undo();
}

} // namespace

int main()
{
    wxInitializer wx;
    xercesc::XMLPlatformUtils::Initialize();
    pelarn::static_object_registry::instance().add_static_object(pelarn::model::root());
    pelarn::document::instance().init();
    pelarn::model_editor_manager& manager = pelarn::model_editor_manager::instance();
    manager.set_edit_mode(pelarn::edit_mode::elements);

    auto start = bench_clock::now();
    pelarn::polygon_mesh* mesh = bench_add_grid();
    std::printf("grid of %d vertices, %d selected, built in %.0f ms\n", mesh->vertex_count(),
                bench_side * bench_side / 2, bench_ms_since(start));

    pelarn::model_view view;
    view.set_type(pelarn::model_view_type::front);
    view.set_client_size(800, 600);

    auto* translation = new pelarn::translation_editor();
    manager.add_editor(translation);
    manager.set_current(translation);
    bench_drag("translation", *translation, view, mesh);

    auto* magnet = new pelarn::magnet_editor();
    manager.add_editor(magnet);
    manager.set_current(magnet);
    magnet->set_pos(pelarn::vector(500, 500, 0));
    magnet->set_range(2000.0f);
    magnet->set_selection_only(true);
    bench_drag("magnet, selected points only", *magnet, view, mesh);
    magnet->set_selection_only(false);
    bench_drag("magnet, every point in range", *magnet, view, mesh);

    manager.set_current(nullptr);
    pelarn::document::instance().init();
    pelarn::history::instance().clear();
    return 0;
}
