// The rendered image view while an 8-thread render runs: the cost of one timer
// refresh (rows copied through the tone curve, the scaled bitmap rebuilt) and of a
// whole-image copy, and how much the refreshes slow the render down, measured
// against the same render with nobody watching. The image is 2000 x 1500 of a box,
// anti-aliased 6 x 6: a render of several seconds, so that the noise of a busy
// machine stays below the few percent to be measured. Wall times still move with the
// load of a shared machine, so the bench also prints what does not: the processor time
// the refreshes took against the processor time the render took. While the workers
// fill every core, each refresh takes its time from them, so that share is the
// slow-down to expect on a machine with nothing else running. Run by hand under a display:
//   xvfb-run -a build/bench/rendering_view_gui_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <wx/app.h>
#include <wx/frame.h>

#include "app/set_up_render_scene.h"
#include "core/document.h"
#include "core/idle_task_queue.h"
#include "core/static_object_registry.h"
#include "materials/material_lists.h"
#include "models/default_model_view_camera.h"
#include "models/polygon_mesh.h"
#include "models/primitive_generator_factories.h"
#include "models/root_model.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_image_view.h"
#include "gui_bench_main.h"

namespace {

using bench_clock = std::chrono::steady_clock;

double bench_ms_since(bench_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

double bench_thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double bench_process_cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& v) { return v.tv_sec * 1000.0 + v.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Processor time of one render, split into the refreshes (on this thread) and the rest.
struct bench_cpu {
    double refresh_ms = 0.0;
    double render_ms = 0.0;
};

constexpr int bench_runs = 5;
constexpr int bench_width = 2000;
constexpr int bench_height = 1500;

// One render; while it runs the view refreshes every `period_ms` (0: never).
// Returns the render's wall time; adds the refresh times to `refreshes`.
double bench_render(pelarn::pelarn_renderer& renderer, pelarn::rendering_image_view& view, int period_ms,
                    std::vector<double>& refreshes, bench_cpu* cpu = nullptr)
{
    pelarn::set_up_render_scene(true);
    view.begin_progress();
    const double process_start = bench_process_cpu_ms();
    double refresh_cpu = 0.0;
    const auto start = bench_clock::now();
    renderer.render();
    auto next = start + std::chrono::milliseconds(period_ms);
    while (renderer.is_busy()) {
        if (period_ms > 0 && bench_clock::now() >= next) {
            const auto refresh = bench_clock::now();
            const double thread_start = bench_thread_cpu_ms();
            view.update_image(false);
            view.Update();  // the paint the timer's refresh asks for, done at once
            refresh_cpu += bench_thread_cpu_ms() - thread_start;
            refreshes.push_back(bench_ms_since(refresh));
            next += std::chrono::milliseconds(period_ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double total = bench_ms_since(start);
    if (cpu) {
        cpu->refresh_ms += refresh_cpu;
        cpu->render_ms += bench_process_cpu_ms() - process_start - refresh_cpu;
    }
    renderer.wait_until_idle(10000);
    while (pelarn::has_idle_tasks()) pelarn::run_idle_task();
    return total;
}

double bench_median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

class bench_app : public wxApp {
public:
    bool OnInit() override
    {
        using namespace pelarn;
        static_object_registry& registry = static_object_registry::instance();
        registry.add_static_object(model::root());
        pelarn_renderer& renderer = *register_renderer();
        register_material_lists();
        registry.add_static_object(default_model_view_camera::instance());
        document::instance().init();
        polygon_mesh* mesh = new_box_mesh(vector(0, 0, 0), vector(200, 200, 200), 1, 1, 1).release();
        document::instance().add_data(mesh);
        model::root()->add_child(mesh);
        default_model_view_camera::instance()->set_pos(vector(400, 500, 800));
        default_model_view_camera::instance()->set_focus(vector(0, 0, 0));
        renderer.resize_image(bench_width, bench_height);
        renderer.set_anti_alias(6);
        renderer.set_thread_count(8);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(900, 700));
        auto* view = new rendering_image_view(frame);
        frame->Show();
        for (int i = 0; i < 20; ++i) wxYield();

        std::vector<double> ignored;
        bench_render(renderer, *view, 0, ignored);  // warm-up
        for (int period : {500, 50}) {
            std::vector<double> alone;
            std::vector<double> watched;
            std::vector<double> refreshes;
            bench_cpu cpu;
            // Interleaved, so that a change of the machine's load hits both alike.
            for (int r = 0; r < bench_runs; ++r) {
                alone.push_back(bench_render(renderer, *view, 0, ignored));
                watched.push_back(bench_render(renderer, *view, period, refreshes, &cpu));
            }
            const double a = bench_median(alone);
            const double w = bench_median(watched);
            double sum = 0.0;
            for (double t : refreshes) sum += t;
            std::printf("refresh every %d ms: render %.0f ms alone, %.0f ms watched (%+.1f %%); %zu refreshes, "
                        "mean %.2f ms, longest %.2f ms\n",
                        period, a, w, (w - a) / a * 100.0, refreshes.size(),
                        refreshes.empty() ? 0.0 : sum / refreshes.size(),
                        refreshes.empty() ? 0.0 : *std::max_element(refreshes.begin(), refreshes.end()));
            std::printf("  processor time: refreshes %.0f ms against the render's %.0f ms (%.2f %%)\n",
                        cpu.refresh_ms, cpu.render_ms, cpu.render_ms > 0 ? cpu.refresh_ms / cpu.render_ms * 100.0 : 0.0);
        }
        auto start = bench_clock::now();
        for (int r = 0; r < 10; ++r) view->update_image(true);
        std::printf("whole-image copy of %d x %d: %.2f ms\n", bench_width, bench_height, bench_ms_since(start) / 10);
        frame->Destroy();
        return false;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(bench_app);

int main(int argc, char** argv) { return pelarn::bench::run_gui_bench(argc, argv); }
