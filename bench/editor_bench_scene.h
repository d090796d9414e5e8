// What the editor benchmarks share: a mesh of a million vertices (a 1000 x 1000 grid
// of unit quads, the left half selected) in the document, and one timed drag of an
// editor through a headless view: the begin, the mean of 20 steps, and the end.
#pragma once
#include <chrono>
#include <cstdio>

#include <wx/init.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "core/document.h"
#include "core/history.h"
#include "core/static_object_registry.h"
#include "model_editors/model_editor.h"
#include "model_editors/model_editor_manager.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/view/model_view.h"

namespace pelarn::bench {

using bench_clock = std::chrono::steady_clock;

inline double ms_since(bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

constexpr int grid_side = 1000;
constexpr int drag_steps = 20;

// The toolkit and the XML library for the benchmark's life, an empty document, and
// the editor manager in element mode.
class editor_bench_session {
public:
    editor_bench_session()
    {
        xercesc::XMLPlatformUtils::Initialize();
        static_object_registry::instance().add_static_object(model::root());
        document::instance().init();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    }
    ~editor_bench_session()
    {
        model_editor_manager::instance().set_current(nullptr);
        document::instance().init();
        history::instance().clear();
    }
    editor_bench_session(const editor_bench_session&) = delete;
    editor_bench_session& operator=(const editor_bench_session&) = delete;

private:
    wxInitializer wx_;
};

inline polygon_mesh* add_million_vertex_grid()
{
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        e.vertices().reserve(static_cast<std::size_t>(grid_side) * grid_side);
        for (int row = 0; row < grid_side; ++row)
            for (int column = 0; column < grid_side; ++column) {
                e.vertices().emplace_back(vector(static_cast<float>(column), static_cast<float>(row), 0.0f));
                e.vertices().back().select = column < grid_side / 2;
            }
        for (int row = 0; row + 1 < grid_side; ++row)
            for (int column = 0; column + 1 < grid_side; ++column) {
                const int v = row * grid_side + column;
                e.faces().emplace_back(v, v + 1, v + grid_side + 1, v + grid_side, nullptr, false);
            }
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    history::instance().clear();
    return mesh;
}

// Press at (100, 100), then 20 steps of one pixel right and one up each; the drag is
// undone afterwards.
inline void timed_drag(const char* name, model_editor& editor, model_view& view, object* pressed)
{
    mouse_drag_tracker& t = view.tracker();
    t.start = t.current = t.previous = screen_point(100, 100);
    t.modifiers = 0;
    view.set_pressed(pressed, 0);
    auto start = bench_clock::now();
    t.current = screen_point(101, 100);
    editor.on_drag_begin(view);
    const double begin_ms = ms_since(start);
    start = bench_clock::now();
    for (int i = 0; i < drag_steps; ++i) {
        t.previous = t.current;
        t.current = screen_point(102 + i, 100 - i);
        editor.on_drag(view);
    }
    const double step_ms = ms_since(start) / drag_steps;
    start = bench_clock::now();
    editor.on_drag_end(view);
    const double end_ms = ms_since(start);
    std::printf("%-34s begin %8.1f ms   one step %8.1f ms   end %8.1f ms\n", name, begin_ms, step_ms, end_ms);
    history::instance().undo();
}

} // namespace pelarn::bench
