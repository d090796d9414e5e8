// Frame and pick times of the GL model views under the machine's GL (Mesa's software
// renderer here): four views in a 2x2 frame over meshes of about 20,000 and 500,000
// faces; frames of all four views (the median of at least a second of them, each
// finished by GL, with each view's share, and the frame after a selection change and
// after a moved vertex); frames of the perspective view alone (median and
// fastest of many, with the processor time of the drawing thread, how many points,
// lines and faces it leaves out, the same while its camera turns a little at every
// frame, and split into faces alone and wires and points alone); the mesh's own walk
// over its elements into a context that draws nothing; and a GL and a software pick at
// the centre of the front view. Run under a display (BENCH_NO_PICK=1 leaves the picks
// out, BENCH_IMMEDIATE=1 draws in plain immediate mode, without vertex arrays, kept
// records, left-out primitives or the pick-volume test; BENCH_SHOT=<file.png> saves the
// screen after the edits):
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/model_view_gui_bench
// The lines "four_views_after_move_ms_<faces>", "four_views_after_selection_ms_<faces>"
// and "four_views_unchanged_ms_<faces>" give, for scripts, the four-view frame after a
// moved vertex, after a selection change and redrawn with nothing changed. First, scenes
// of many one-triangle meshes (see bench_small_meshes).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sched.h>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "core/document.h"
#include "core/model_view_drawing.h"
#include "core/static_object_registry.h"
#include "model_editors/model_editor_manager.h"
#include "models/model_view_camera_impl.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generators.h"
#include "models/root_model.h"
#include "models/view/ui/gl_model_view_drawing.h"
#include "models/view/ui/gl_retained_buffers.h"
#include "models/view/ui/model_view_window.h"
#include "gui_bench_main.h"

namespace {

using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;
using pelarn::bench::bench_thread_ms;

// The cores this process may run on (taskset narrows them).
int bench_usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    return CPU_COUNT(&set);
}

double bench_median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

pelarn::polygon_mesh* bench_add_sphere(int div)
{
    std::vector<pelarn::vertex> vertices;
    std::vector<pelarn::face> faces;
    pelarn::sphere_mesh(vertices, faces, pelarn::vector(0, 0, 0), pelarn::vector(200, 200, 200), div, div);
    auto* mesh = new pelarn::polygon_mesh();
    {
        pelarn::polygon_mesh_elements e(mesh);
        e.vertices() = vertices;
        e.faces() = faces;
        mesh->build_edges({});
    }
    pelarn::document::instance().add_data(mesh);
    pelarn::model::root()->add_child(mesh);
    mesh->set_select(true);
    return mesh;
}

// Takes every call and draws nothing: the mesh's own walk over its elements.
class bench_null_drawing : public pelarn::model_view_drawing {
public:
    explicit bench_null_drawing(pelarn::model_view& v) : model_view_drawing(&v) {}
    bool is_picking() const override { return false; }
    void set_matrix(const pelarn::matrix&) override {}
    void enable_depth_test(bool) override {}
    void enable_lighting(bool) override {}
    void enable_face_culling(bool) override {}
    void enable_texture(bool) override {}
    void bind_texture(unsigned int) override {}
    void set_layer(int l) override { layer_ = l; }
    int layer() const override { return layer_; }
    void set_drawn_element(pelarn::object*, int) override {}
    void set_color(const pelarn::color_t<float>&) override {}
    void set_line_width(float) override {}
    void set_point_size(float) override {}
    void set_blend(int, int) override {}
    void set_flat_material(const pelarn::color_t<float>&) override {}
    void set_material(int, const pelarn::color_t<float>&) override {}
    void set_shininess(float) override {}
    void vertex(const pelarn::vector& p) override { sum_ += p.x; }
    void normal(const pelarn::vector&) override {}
    void tex_coord(const pelarn::uv&) override {}
    float sum_ = 0;

protected:
    void begin_primitive(int) override {}
    void end_primitive() override {}

private:
    int layer_ = 0;
};

class bench_app : public wxApp {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        static_object_registry& registry = static_object_registry::instance();
        if (!registry.find_static_object("root_model")) registry.add_static_object(model::root());
        document::instance().init();
        model_view::set_mm_per_pixel(1.0f);
        // BENCH_IMMEDIATE=1 draws in plain immediate mode (no arrays, no pick-volume test).
        // The drawing is one thread; GL's rasterizer threads are Mesa's own choice
        // (LP_NUM_THREADS, else one per core the process may use).
        const char* lp_threads = std::getenv("LP_NUM_THREADS");
        std::printf("drawing thread 1, GL rasterizer threads %s, cores usable %ld\n",
                    lp_threads ? lp_threads : "default", static_cast<long>(bench_usable_cores()));
        gl_model_view_drawing::set_fast_drawing(std::getenv("BENCH_IMMEDIATE") == nullptr);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 800));
        auto* grid = new wxGridSizer(2, 2, 0, 0);
        std::vector<model_view_window*> views;
        for (model_view_type t : {model_view_type::front, model_view_type::top, model_view_type::right,
                                  model_view_type::perspective}) {
            auto* v = new model_view_window(frame);
            v->set_type(t);
            v->set_face_rendered(true);
            grid->Add(v, 1, wxEXPAND);
            views.push_back(v);
        }
        views[3]->own_camera().set_pos(vector(300, 250, 400));
        views[3]->own_camera().set_focus(vector(0, 0, 0));
        frame->SetSizer(grid);
        frame->SetClientSize(800, 800);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 20; ++i) wxYield();

        // Sphere divisions give about div * div faces.
        // BENCH_ONLY_LARGE=1 measures the large mesh alone; BENCH_PROFILE=1 with it
        // draws only 40 frames of the perspective view while its camera turns, for a
        // profiler; BENCH_PROFILE_FOUR=1 only 40 frames of all four views.
        // BENCH_SMALL_MESHES=<n> measures only the scene of n small meshes (see below).
        const std::vector<int> divisions = std::getenv("BENCH_SMALL_MESHES") ? std::vector<int>{}
                                           : std::getenv("BENCH_ONLY_LARGE") ? std::vector<int>{708}
                                                                             : std::vector<int>{142, 708};
        // First, while no large mesh's buffers and projections are kept.
        if (!std::getenv("BENCH_ONLY_LARGE") && !std::getenv("BENCH_PROFILE") && !std::getenv("BENCH_PROFILE_FOUR"))
            bench_small_meshes(views);
        for (int div : divisions) {
            polygon_mesh* mesh = bench_add_sphere(div);
            model_editor_manager::instance().set_edit_mode(edit_mode::elements);
            for (model_view_window* v : views) v->redraw_now();  // warm-up
            if (std::getenv("BENCH_PROFILE_FOUR")) {
                // Only frames of all four views, for a profiler (after a moved vertex
                // each with BENCH_PROFILE_EDIT=1, after a selection change each with
                // BENCH_PROFILE_SELECT=1).
                for (int r = 0; r < 40; ++r) {
                    if (std::getenv("BENCH_PROFILE_SELECT")) mesh->select_element(r % 5, r % 2 == 0);
                    if (std::getenv("BENCH_PROFILE_EDIT")) {
                        polygon_mesh_elements e(mesh);
                        e.vertices()[static_cast<std::size_t>(r)].pos += vector(0.5f, 0.0f, 0.0f);
                    }
                    for (model_view_window* v : views) v->redraw_now();
                }
                glFinish();
                break;
            }
            if (std::getenv("BENCH_PROFILE")) {
                // Only the perspective view's frames, its camera turning, for a profiler.
                const vector p = views[3]->own_camera().pos();
                for (int r = 0; r < 40; ++r) {
                    const float a = 0.01f * static_cast<float>(r + 1);
                    views[3]->own_camera().set_pos(vector(p.x * std::cos(a) - p.z * std::sin(a), p.y,
                                                          p.x * std::sin(a) + p.z * std::cos(a)));
                    views[3]->redraw_now();
                }
                break;
            }
            const int rounds = div > 300 ? 3 : 10;
            // A frame of all four views, as every edit causes: each round ends when GL
            // has finished, and the median of at least a second of rounds (at least
            // 7) is taken, so neither a slow first round nor work GL leaves for later
            // moves the figure. Each view's share is timed the same way.
            std::vector<double> four_frames, four_busy;
            std::vector<std::vector<double>> per_view(views.size());
            const auto four_start = bench_clock::now();
            while (four_frames.size() < 7 || (bench_ms_since(four_start) < 1000.0 && four_frames.size() < 200)) {
                const auto round_start = bench_clock::now();
                const double cpu_start = bench_thread_ms();
                for (std::size_t i = 0; i < views.size(); ++i) {
                    const auto view_start = bench_clock::now();
                    views[i]->redraw_now();
                    glFinish();
                    per_view[i].push_back(bench_ms_since(view_start));
                }
                four_frames.push_back(bench_ms_since(round_start));
                four_busy.push_back(bench_thread_ms() - cpu_start);
            }
            const double four = bench_median(four_frames);
            const double four_cpu = bench_median(four_busy);
            // The frame of all four views after an edit: a selection change (as every
            // click of element editing makes; the records stay) and a moved vertex (the
            // mesh's records are made and handed to GL again, once for all four views).
            // The edit itself is not timed, only the frame after it.
            // With each, the processor time of the drawing thread, which a busy machine
            // moves less than the wall time.
            std::vector<double> after_selection, after_move, after_selection_busy, after_move_busy;
            std::vector<double> handed_after_selection, handed_after_move;
            const gl_retained_buffers& buffers = gl_retained_buffers::instance();
            // At least a second of rounds (at least 7), as for the frames above.
            const auto edits_start = bench_clock::now();
            for (int r = 0; r < 7 || (bench_ms_since(edits_start) < 1000.0 && r < 200); ++r) {
                mesh->select_element(r, r % 2 == 0);
                std::uint64_t handed_start = buffers.bytes_handed_on();
                auto edit_start = bench_clock::now();
                double cpu_start = bench_thread_ms();
                for (model_view_window* v : views) v->redraw_now();
                glFinish();
                after_selection.push_back(bench_ms_since(edit_start));
                after_selection_busy.push_back(bench_thread_ms() - cpu_start);
                handed_after_selection.push_back(static_cast<double>(buffers.bytes_handed_on() - handed_start));
                {
                    polygon_mesh_elements e(mesh);
                    e.vertices()[static_cast<std::size_t>(r)].pos += vector(0.5f, 0.0f, 0.0f);
                }
                handed_start = buffers.bytes_handed_on();
                edit_start = bench_clock::now();
                cpu_start = bench_thread_ms();
                for (model_view_window* v : views) v->redraw_now();
                glFinish();
                after_move.push_back(bench_ms_since(edit_start));
                after_move_busy.push_back(bench_thread_ms() - cpu_start);
                handed_after_move.push_back(static_cast<double>(buffers.bytes_handed_on() - handed_start));
            }
            // BENCH_SHOT=<file.png>: a picture of the screen with the four views as the
            // last moved vertex left them, for comparing builds pixel by pixel.
            if (const char* shot = std::getenv("BENCH_SHOT")) {
                for (model_view_window* v : views) v->redraw_now();
                glFinish();
                const std::string command = std::string("import -window root '") + shot + "'";
                if (std::system(command.c_str()) != 0) std::printf("BENCH_SHOT: import failed\n");
            }
            auto start = bench_clock::now();
            // The perspective view alone, frame by frame: the median and the fastest of
            // many frames say more on a loaded machine than one mean.
            std::vector<double> one_frames, one_busy;
            for (int r = 0; r < 5 * rounds; ++r) {
                start = bench_clock::now();
                const double cpu_start = bench_thread_ms();
                views[3]->redraw_now();
                glFinish();
                one_frames.push_back(bench_ms_since(start));
                one_busy.push_back(bench_thread_ms() - cpu_start);
            }
            const std::uint64_t left_out_start = gl_model_view_drawing::primitives_left_out();
            views[3]->redraw_now();
            const std::uint64_t left_out = gl_model_view_drawing::primitives_left_out() - left_out_start;
            const double one = bench_median(one_frames);
            const double one_cpu = bench_median(one_busy);
            const double one_best = *std::min_element(one_frames.begin(), one_frames.end());
            // The same while the camera turns a little at every frame, as when the user
            // turns it: nothing seen from the last frame's camera can be reused.
            std::vector<double> turning_frames;
            const vector camera_start = views[3]->own_camera().pos();
            for (int r = 0; r < 5 * rounds; ++r) {
                const float a = 0.01f * static_cast<float>(r + 1);
                const vector p = camera_start;
                views[3]->own_camera().set_pos(vector(p.x * std::cos(a) - p.z * std::sin(a), p.y,
                                                      p.x * std::sin(a) + p.z * std::cos(a)));
                start = bench_clock::now();
                views[3]->redraw_now();
                glFinish();
                turning_frames.push_back(bench_ms_since(start));
            }
            views[3]->own_camera().set_pos(camera_start);
            const double turning = bench_median(turning_frames);
            // What the perspective frame costs by part: faces only, wires only.
            views[3]->set_wire_shown(false);
            start = bench_clock::now();
            for (int r = 0; r < rounds; ++r) views[3]->redraw_now();
            const double faces_only = bench_ms_since(start) / rounds;
            views[3]->set_wire_shown(true);
            views[3]->set_face_rendered(false);
            start = bench_clock::now();
            for (int r = 0; r < rounds; ++r) views[3]->redraw_now();
            const double wires_only = bench_ms_since(start) / rounds;
            views[3]->set_face_rendered(true);
            bench_null_drawing null_drawing(*views[3]);
            start = bench_clock::now();
            for (int r = 0; r < rounds; ++r) mesh->draw(null_drawing);
            const double walk = bench_ms_since(start) / rounds;
            // The headline is a frame after an edit, which is what a user waits for:
            // a redraw with nothing changed is mostly answered from the kept results
            // and reads better than any frame a user sees while working.
            std::printf("%d faces: four views after an edit (median of %zu): a moved vertex %.1f ms (busy %.1f ms), "
                        "a selection change %.1f ms (busy %.1f ms)\n",
                        mesh->face_count(), after_move.size(), bench_median(after_move),
                        bench_median(after_move_busy), bench_median(after_selection),
                        bench_median(after_selection_busy));
            std::printf("  four views redrawn with nothing changed %.1f ms per frame median of %zu (drawing thread "
                        "busy %.1f ms); perspective view alone %.1f ms median, %.1f ms fastest (busy %.1f ms median)\n",
                        four, four_frames.size(), four_cpu, one, one_best, one_cpu);
            std::printf("  four views by view, nothing changed: front %.1f ms, top %.1f ms, right %.1f ms, "
                        "perspective %.1f ms\n",
                        bench_median(per_view[0]), bench_median(per_view[1]), bench_median(per_view[2]),
                        bench_median(per_view[3]));
            std::printf("four_views_after_move_ms_%d: %.2f\n", mesh->face_count(), bench_median(after_move));
            std::printf("four_views_after_selection_ms_%d: %.2f\n", mesh->face_count(), bench_median(after_selection));
            std::printf("four_views_unchanged_ms_%d: %.2f\n", mesh->face_count(), four);
            std::printf("  records handed to GL for all four views (median): after a selection change %.0f bytes, "
                        "after a moved vertex %.0f bytes (%.1f MB kept for GL, copies in memory included)\n",
                        bench_median(handed_after_selection), bench_median(handed_after_move),
                        static_cast<double>(buffers.bytes()) / (1 << 20));
            std::printf("  the perspective frame leaves out %llu points, lines and faces that would change no pixel\n",
                        static_cast<unsigned long long>(left_out));
            std::printf("  perspective view with the camera turning: %.1f ms median, %.1f ms fastest\n", turning,
                        *std::min_element(turning_frames.begin(), turning_frames.end()));
            std::printf("  perspective view: faces alone %.1f ms, wires and points alone %.1f ms; "
                        "the mesh's walk without GL %.1f ms\n",
                        faces_only, wires_only, walk);
            if (std::getenv("BENCH_NO_PICK")) continue;
            object* hit = nullptr;
            int element = -1;
            start = bench_clock::now();
            const bool gl_hit = views[0]->hit_test_by_opengl(screen_point(200, 200), hit, element);
            const double gl_first_pick = bench_ms_since(start);
            // Later picks: the renderer's selection path is set up by then.
            start = bench_clock::now();
            for (int r = 0; r < 3; ++r) views[0]->hit_test_by_opengl(screen_point(200 + r, 200), hit, element);
            const double gl_pick = bench_ms_since(start) / 3;
            start = bench_clock::now();
            const bool sw_hit = views[0]->hit_test_by_software(screen_point(200, 200), hit, element);
            const double sw_pick = bench_ms_since(start);
            std::printf("  GL pick %.1f ms (first %.1f ms) (%s), software pick %.1f ms (%s); selection buffer %d entries\n",
                        gl_pick, gl_first_pick, gl_hit ? "hit" : "miss", sw_pick,
                        sw_hit ? "hit" : "miss", model_view_window::select_buffer_size());
            model::root()->remove_child(mesh);
            document::instance().remove_data(mesh);
        }
        frame->Destroy();
        return false;
    }

    // Scenes of many one-triangle meshes (an OBJ file of many objects, imported), as
    // the program shows them (wires, no faces) and with faces shown: the four views'
    // frame after one mesh's selection changes, and the GL draw calls of that frame.
    // BENCH_SMALL_MESHES=<n> measures n meshes alone (default 10,000 and 100,000) and
    // nothing else.
    static void bench_small_meshes(const std::vector<pelarn::model_view_window*>& views)
    {
        using namespace pelarn;
        model_editor_manager::instance().set_edit_mode(edit_mode::models);
        const char* only = std::getenv("BENCH_SMALL_MESHES");
        const std::vector<int> counts = only ? std::vector<int>{std::atoi(only)} : std::vector<int>{10000, 100000};
        for (const int count : counts) {
            std::vector<polygon_mesh*> meshes;
            for (int i = 0; i < count; ++i) {
                auto* mesh = new polygon_mesh();
                {
                    polygon_mesh_elements e(mesh);
                    const float x = static_cast<float>(i % 1000) - 500.0f, z = static_cast<float>(i / 1000) - 50.0f;
                    e.vertices() = {vertex(vector(x, 0, z)), vertex(vector(x + 1, 0, z)), vertex(vector(x, 1, z))};
                    face f;
                    f.angle_count = 3;
                    f.vertex_indices = {0, 1, 2, 0};
                    e.faces() = {f};
                    mesh->build_edges({});
                }
                document::instance().add_data(mesh);
                model::root()->add_child(mesh);
                meshes.push_back(mesh);
            }
            for (const bool faces : {false, true}) {
                for (model_view_window* v : views) v->set_face_rendered(faces);
                for (model_view_window* v : views) v->redraw_now();  // warm-up
                std::vector<double> frames, busy, calls;
                for (int r = 0; r < 7; ++r) {
                    meshes[static_cast<std::size_t>(r)]->set_select(r % 2 == 0);
                    const std::uint64_t calls_start = gl_model_view_drawing::draw_calls();
                    const auto start = bench_clock::now();
                    const double cpu_start = bench_thread_ms();
                    for (model_view_window* v : views) v->redraw_now();
                    glFinish();
                    frames.push_back(bench_ms_since(start));
                    busy.push_back(bench_thread_ms() - cpu_start);
                    calls.push_back(static_cast<double>(gl_model_view_drawing::draw_calls() - calls_start));
                }
                std::printf("%d one-triangle meshes, %s: four views after a selection change %.1f ms (busy %.1f ms), "
                            "%.0f GL draw calls (median of 7)\n",
                            count, faces ? "faces shown" : "wires only", bench_median(frames), bench_median(busy),
                            bench_median(calls));
            }
            for (polygon_mesh* mesh : meshes) {
                model::root()->remove_child(mesh);
                document::instance().remove_data(mesh);
            }
        }
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
