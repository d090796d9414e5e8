// Whole renders of the shipped example documents (examples/), as the command line
// renders them: the speed-up of 2, 4 and all processor threads over one thread for
// each global-illumination algorithm, and the irradiance cache's speed-up over plain
// final gathering. Each render is timed from the start of the run to its end (effects
// included, scene conversion excluded); the summary uses the fastest of the runs.
// Beside the wall clock each render reports the processor time of the whole process
// over the same span ("cpu_seconds"): on a shared machine the wall clock at 8 threads
// says more about the other processes than about the renderer, while the processor
// time against one thread's shows the work that threads add (waiting that spins,
// cache lines passed between cores, serial phases do not show there, so both count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include <wx/init.h>
#include <wx/thread.h>

#include "app/application_startup.h"
#include "app/set_up_render_scene.h"
#include "core/document.h"
#include "core/static_object_registry.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/pelarn_renderer_run.h"
#include "util/xml_initializer.h"

namespace pelarn::bench {
namespace {

const std::string examples_folder = std::string(PELARN_SOURCE_RESOURCE_DIR) + "../examples/";
// The waiting thread looks this often for the end of the render, in milliseconds:
// short, so that the wait adds little to the time measured.
constexpr int poll_milliseconds = 2;
constexpr int runs = 3;
// Plain final gathering is an order of magnitude slower: one run of it is enough.
constexpr int slow_runs = 1;

struct render_case {
    std::string label;
    std::string file_name;
    bool use_cache;
    int runs;
};

const std::vector<render_case>& cases()
{
    static const std::vector<render_case> list = {
        {"final_gathering", "box_final_gathering.pelarn", true, runs},
        {"final_gathering_no_cache", "box_final_gathering.pelarn", false, slow_runs},
        {"path_tracing", "box_path_tracing.pelarn", true, runs},
        {"photon_mapping", "box_photon_mapping.pelarn", true, runs},
    };
    return list;
}

std::vector<int> thread_counts()
{
    std::vector<int> counts = {1, 2, 4, wxThread::GetCPUCount()};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    counts.erase(std::remove_if(counts.begin(), counts.end(), [](int n) { return n < 1; }), counts.end());
    return counts;
}

// Fastest render in seconds, by case label and thread count.
std::map<std::string, std::map<int, double>> fastest;
// Least processor time of a render in seconds, by case label and thread count.
std::map<std::string, std::map<int, double>> least_processor_time;

double process_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void render_example(benchmark::State& state, const render_case& c, int threads)
{
    // A new document first: opening one over an open document would first write the
    // current image beside the open one, that is over the shipped example's image.
    document::instance().init();
    document::instance().load(examples_folder + c.file_name);
    pelarn_renderer& renderer = *find_renderer();
    renderer.set_use_cache(c.use_cache);
    double cpu_total = 0;
    for (auto _ : state) {
        set_up_render_scene(true);
        const double cpu_start = process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        if (!render_to_completion(renderer, threads, render_progress_callback(), poll_milliseconds)) {
            state.SkipWithError("nothing rendered");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = process_cpu_seconds() - cpu_start;
        state.SetIterationTime(seconds);
        double& best = fastest[c.label][threads];
        best = best == 0 ? seconds : std::min(best, seconds);
        double& least = least_processor_time[c.label][threads];
        least = least == 0 ? cpu : std::min(least, cpu);
        cpu_total += cpu;
    }
    state.counters["cpu_seconds"] = cpu_total / static_cast<double>(state.iterations());
    state.counters["pixels_per_second"] =
        benchmark::Counter(static_cast<double>(renderer.image_width()) * renderer.image_height() * state.iterations(),
                           benchmark::Counter::kIsRate);
}

// One row per example, one column per thread count: each figure compared with the
// same example's one-thread figure (`over_one` divides that by it, otherwise it is
// divided by that).
void print_thread_table(const char* title, const std::map<std::string, std::map<int, double>>& figures,
                        bool over_one)
{
    const std::vector<int> counts = thread_counts();
    std::printf("\n%s\n%-26s", title, "example");
    for (int n : counts) std::printf("%10d", n);
    std::printf("\n");
    for (const auto& [label, times] : figures) {
        const auto one = times.find(1);
        if (one == times.end()) continue;
        std::printf("%-26s", label.c_str());
        for (int n : counts) {
            const auto t = times.find(n);
            if (t == times.end())
                std::printf("%10s", "-");
            else
                std::printf("%10.2f", over_one ? one->second / t->second : t->second / one->second);
        }
        std::printf("\n");
    }
}

void print_summary()
{
    const std::vector<int> counts = thread_counts();
    print_thread_table("speed-up over one thread (fastest run of each)", fastest, true);
    print_thread_table("processor time over one thread's (least of each; 1.00 means no work added)",
                       least_processor_time, false);
    const auto cached = fastest.find("final_gathering");
    const auto plain = fastest.find("final_gathering_no_cache");
    if (cached != fastest.end() && plain != fastest.end()) {
        std::printf("\nirradiance cache over plain final gathering\n");
        for (int n : counts) {
            const auto c = cached->second.find(n);
            const auto p = plain->second.find(n);
            if (c != cached->second.end() && p != plain->second.end())
                std::printf("  %2d threads: %.2fx (%.3f s against %.3f s)\n", n, p->second / c->second, c->second,
                            p->second);
        }
    }
}

} // namespace
} // namespace pelarn::bench

int main(int argc, char** argv)
{
    using namespace pelarn;
    wxInitializer wx_base;
    xml_initializer xml;
    // What start-up registers, without the per-user configuration: a benchmark must
    // not read or change the user's settings.
    register_static_objects();
    register_file_handlers();
    register_rendering_effects();
    document::instance().init();

    benchmark::Initialize(&argc, argv);
    for (const bench::render_case& c : bench::cases()) {
        for (int threads : bench::thread_counts()) {
            benchmark::RegisterBenchmark(("render/" + c.label + "/threads:" + std::to_string(threads)).c_str(),
                                         [c, threads](benchmark::State& state) {
                                             bench::render_example(state, c, threads);
                                         })
                ->Iterations(c.runs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    bench::print_summary();
    benchmark::Shutdown();

    prepare_shutdown();
    static_object_registry::instance().delete_all();
    return 0;
}
