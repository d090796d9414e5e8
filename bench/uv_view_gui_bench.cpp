// Frame and selection times of the UV view under the machine's GL (Mesa's software
// renderer here) over a mesh of 100,000 quads whose uvs tile the unit square: one
// frame of the 600 x 600 view with the grid, the translation tool's handle and every
// uv point and edge; a GL and a software pick of a press on empty space (the start
// of a rubber band); the region selection of the band's release over half the uvs;
// the whole band as the mouse events drive it; and the median time of one move of
// the band (each finished by GL). Run under a display:
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/uv_view_gui_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <GL/gl.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/document.h"
#include "core/static_object_registry.h"
#include "materials/material_lists.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/root_model.h"
#include "models/view/rect_region.h"
#include "models/view/uv_view_drawing.h"
#include "models/view/ui/uv_view_window.h"
#include "uv_editors/uv_editor_manager.h"
#include "gui_bench_main.h"

namespace {

using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;
using pelarn::bench::bench_thread_ms;

// Takes every call and draws nothing: the mesh's own walk over its uvs.
class uv_bench_null_drawing : public pelarn::uv_view_drawing {
public:
    explicit uv_bench_null_drawing(pelarn::uv_view& v) : uv_view_drawing(&v) {}
    bool is_picking() const override { return false; }
    void set_layer(int l) override { layer_ = l; }
    int layer() const override { return layer_; }
    void set_color(const pelarn::color_t<float>& c) override { sum_ += c.r; }
    void set_point_size(float) override {}
    void set_line_width(float) override {}
    void set_drawn_object(pelarn::object*, int) override {}
    void vertex(const pelarn::uv& t) override { sum_ += t.u; }
    float sum_ = 0;

protected:
    void begin_primitive(int) override {}
    void end_primitive() override {}

private:
    int layer_ = 0;
};

// n x n quads in the plane, uv = position / n, every corner unselected.
pelarn::polygon_mesh* uv_bench_add_grid(int n)
{
    using namespace pelarn;
    auto* mesh = new polygon_mesh();
    {
        polygon_mesh_elements e(mesh);
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) e.vertices().emplace_back(vector(static_cast<float>(x), static_cast<float>(y), 0));
        const float s = 1.0f / n;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int v = y * (n + 1) + x;
                e.faces().emplace_back(v, v + 1, v + n + 2, v + n + 1, nullptr, false);
                const uv corners[4] = {uv(x * s, y * s), uv((x + 1) * s, y * s), uv((x + 1) * s, (y + 1) * s),
                                       uv(x * s, (y + 1) * s)};
                for (int k = 0; k < 4; ++k) e.faces().back().uv_list[k] = corners[k];
            }
        mesh->build_edges({});
    }
    document::instance().add_data(mesh);
    model::root()->add_child(mesh);
    mesh->set_select(true);
    return mesh;
}

wxMouseEvent uv_bench_mouse(wxEventType type, int x, int y, bool left)
{
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = left;
    return e;
}

class uv_bench_app : public wxApp {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        static_object_registry& registry = static_object_registry::instance();
        if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
        register_material_lists();
        document::instance().init();
        register_uv_editors();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(700, 700));
        auto* view = new uv_view_window(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(600, 600);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 20; ++i) wxYield();
        // The unit square fills the view with a margin of 50 pixels.
        view->set_uv_per_pixel(1.0f / 500.0f);
        view->set_center(uv(0.5f, 0.5f));

        polygon_mesh* mesh = uv_bench_add_grid(316);
        std::printf("%d faces, %d uv points, view %d x %d\n", mesh->face_count(), 4 * mesh->face_count(),
                    view->client_width(), view->client_height());
        view->paint_now();  // warm-up
        const int rounds = 5;
        auto start = bench_clock::now();
        const double cpu_start = bench_thread_ms();
        for (int r = 0; r < rounds; ++r) view->paint_now();
        const double frame_ms = bench_ms_since(start) / rounds;
        const double frame_cpu = (bench_thread_ms() - cpu_start) / rounds;
        uv_bench_null_drawing null_drawing(*view);
        start = bench_clock::now();
        for (int r = 0; r < rounds; ++r) mesh->draw_uvs(null_drawing);
        std::printf("  frame %.1f ms (drawing thread %.1f ms; the mesh's walk alone %.1f ms)\n", frame_ms, frame_cpu,
                    bench_ms_since(start) / rounds);

        // A press on empty space beside the square, as a rubber band starts.
        const screen_point empty(20, 20);
        start = bench_clock::now();
        view->pick_by_opengl(empty);
        const double gl_first = bench_ms_since(start);
        start = bench_clock::now();
        for (int r = 0; r < 3; ++r) view->pick_by_opengl(empty);
        const double gl_pick = bench_ms_since(start) / 3;
        start = bench_clock::now();
        view->pick_by_software(empty);
        const double sw_pick = bench_ms_since(start);
        start = bench_clock::now();
        view->pick_by_opengl(screen_point(300, 300));
        const double gl_hit_pick = bench_ms_since(start);
        std::printf("  press on empty space: GL pick %.1f ms (first %.1f ms), software pick %.1f ms; "
                    "GL pick on uvs %.1f ms (%zu entries)\n",
                    gl_pick, gl_first, sw_pick, gl_hit_pick,
                    view->click_entries().empty() ? std::size_t(0) : view->click_entries().front().ids().size());

        start = bench_clock::now();
        view->select_in_region(rect_region(screen_point(50, 50), screen_point(550, 300)), true);
        const double region = bench_ms_since(start);
        int selected = 0;
        for (const face& f : mesh->faces())
            for (int k = 0; k < 4; ++k) selected += f.uv_selected(k) ? 1 : 0;
        std::printf("  region selection of the release: %.1f ms (%d uvs selected)\n", region, selected);

        // The whole band through the mouse handlers: press (pick), 10 moves (a frame
        // each), release (region selection).
        for (bool by_opengl : {true, false}) {
            view->set_do_hittest_by_opengl(by_opengl);
            start = bench_clock::now();
            auto down = uv_bench_mouse(wxEVT_LEFT_DOWN, 20, 20, true);
            view->on_mouse_down(down);
            for (int i = 1; i <= 10; ++i) {
                auto move = uv_bench_mouse(wxEVT_MOTION, 20 + 40 * i, 20 + 40 * i, true);
                view->on_motion(move);
            }
            auto up = uv_bench_mouse(wxEVT_LEFT_UP, 420, 420, false);
            view->on_mouse_up(up);
            std::printf("  whole rubber band (%s picking, 10 moves): %.1f ms\n", by_opengl ? "GL" : "software",
                        bench_ms_since(start));
        }

        // One move of the band, as the user drags it: the median of at least a second
        // of moves (at least 20), each finished by GL, the first move after the press
        // included in none (it draws the whole frame under the band).
        {
            auto down = uv_bench_mouse(wxEVT_LEFT_DOWN, 20, 20, true);
            view->on_mouse_down(down);
            auto first = uv_bench_mouse(wxEVT_MOTION, 30, 30, true);
            view->on_motion(first);
            glFinish();
            std::vector<double> moves;
            const auto moves_start = bench_clock::now();
            for (int i = 0; moves.size() < 20 || (bench_ms_since(moves_start) < 1000.0 && moves.size() < 2000); ++i) {
                auto move = uv_bench_mouse(wxEVT_MOTION, 40 + (i * 7) % 500, 40 + (i * 13) % 500, true);
                const auto move_start = bench_clock::now();
                view->on_motion(move);
                glFinish();
                moves.push_back(bench_ms_since(move_start));
            }
            auto up = uv_bench_mouse(wxEVT_LEFT_UP, 420, 420, false);
            view->on_mouse_up(up);
            std::sort(moves.begin(), moves.end());
            std::printf("  rubber band move: %.2f ms median of %zu moves, %.2f ms fastest\n", moves[moves.size() / 2],
                        moves.size(), moves.front());
            std::printf("uv_band_move_ms: %.2f\n", moves[moves.size() / 2]);
        }
        frame->Destroy();
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(uv_bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
