// Frame and pick times of the GL model views under the machine's GL (Mesa's software
// renderer here): four views in a 2x2 frame over meshes of about 20,000 and 500,000
// faces; one frame of every view, one frame of the perspective view alone (with the
// processor time of the drawing thread, and split into faces alone and wires and
// points alone), the mesh's own walk over its elements into a context that draws
// nothing, and a GL and a software pick at the centre of the front view. Run under a
// display (BENCH_NO_PICK=1 leaves the picks out, BENCH_IMMEDIATE=1 draws in plain
// immediate mode, without vertex arrays and without the pick-volume test):
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/model_view_gui_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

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
#include "models/view/ui/model_view_window.h"
#include "gui_bench_main.h"

namespace {

using pelarn::bench::bench_clock;
using pelarn::bench::bench_ms_since;
using pelarn::bench::bench_thread_ms;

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
        for (int div : {142, 708}) {
            polygon_mesh* mesh = bench_add_sphere(div);
            model_editor_manager::instance().set_edit_mode(edit_mode::elements);
            for (model_view_window* v : views) v->redraw_now();  // warm-up
            const int rounds = div > 300 ? 3 : 10;
            auto start = bench_clock::now();
            const double four_cpu_start = bench_thread_ms();
            for (int r = 0; r < rounds; ++r)
                for (model_view_window* v : views) v->redraw_now();
            const double four = bench_ms_since(start) / rounds;
            const double four_cpu = (bench_thread_ms() - four_cpu_start) / rounds;
            start = bench_clock::now();
            const double cpu_start = bench_thread_ms();
            for (int r = 0; r < rounds; ++r) views[3]->redraw_now();
            const double one = bench_ms_since(start) / rounds;
            const double one_cpu = (bench_thread_ms() - cpu_start) / rounds;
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
            std::printf("%d faces: four views %.1f ms per frame (drawing thread busy %.1f ms), "
                        "perspective view alone %.1f ms (busy %.1f ms)\n",
                        mesh->face_count(), four, four_cpu, one, one_cpu);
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
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
