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
//
// Last, the machine's own ceiling: the same job run by 1, 2, 4 and all threads at
// once, each thread on its own copy of the work with nothing shared but read-only
// data, so that no lock, barrier or serial phase can stand in the way. What that
// speed-up falls short of the thread count is what the processors lose when they are
// all busy (a shared clock, a host that runs other machines' work on the same cores,
// memory shared by all): a render cannot scale beyond it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/thread.h>

#include "example_render.h"
#include "kd_tree_bench_scenes.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_scene_data.h"
#include "rendering/triangles_kd_tree.h"

namespace pelarn::bench {
namespace {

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

void render_example(benchmark::State& state, const render_case& c, int threads)
{
    pelarn_renderer& renderer = open_example(c.file_name);
    renderer.set_use_cache(c.use_cache);
    double cpu_total = 0;
    for (auto _ : state) {
        render_time time;
        if (!render_timed(renderer, threads, time)) {
            state.SkipWithError("nothing rendered");
            return;
        }
        const double seconds = time.wall_seconds;
        const double cpu = time.cpu_seconds;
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

// The machine's ceiling. Every thread does the whole job on its own; the time is from
// the common start to the last thread's end, so `threads` jobs in the time of one
// would be a speed-up of `threads`.
constexpr int ceiling_runs = 5;

// Random ray queries through a tree of 100k triangles shared read-only, as the
// renderer's threads share the scene's: the renderer's own inner loop, without its
// blocks, cache or passes.
std::int64_t ray_query_job()
{
    static const std::vector<rendering_triangle> triangles = sphere_mesh(250, 200);
    static const std::vector<bench_ray> rays = random_rays(1 << 17);
    static const std::unique_ptr<triangles_kd_tree> tree = [] {
        auto t = std::make_unique<triangles_kd_tree>();
        t->build(triangles, bounds_of(triangles), rendering_scene_data::kd_tree_leaf_size,
                 rendering_scene_data::kd_tree_automatic_depth);
        return t;
    }();
    rendering_scene scene(1u);
    ray_tracer tracer(*tree);
    std::int64_t hits = 0;
    for (const bench_ray& r : rays) {
        ray_hit hit;
        hits += tracer.intersect(hit, r.origin, r.direction, ray_tracer::both_faces, scene) ? 1 : 0;
    }
    return hits;
}

// Arithmetic in registers alone: no memory but the stack.
std::int64_t arithmetic_job()
{
    float x = 0.5f;
    float y = 0.25f;
    for (int i = 0; i < 40'000'000; ++i) {
        x = x * 1.0000001f + y;
        y = std::sqrt(y * y + 0.5f) - 0.5f;
    }
    return static_cast<std::int64_t>(x + y);
}

void independent_jobs(benchmark::State& state, const std::string& label, std::int64_t (*job)(), int threads)
{
    job(); // the shared data is made before the clock runs
    for (auto _ : state) {
        std::atomic<bool> go{false};
        std::atomic<std::int64_t> sink{0};
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back([&] {
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                sink += job();
            });
        }
        const auto start = std::chrono::steady_clock::now();
        go.store(true, std::memory_order_release);
        for (std::thread& t : pool) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(sink.load());
        // Scaled to the time per job, so that the table reads as the renders' speed-up.
        const double per_job = seconds / static_cast<double>(threads);
        double& best = fastest[label][threads];
        best = best == 0 ? per_job : std::min(best, per_job);
    }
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
    const bench::example_render_program program;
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
    const struct {
        const char* label;
        const char* name;
        std::int64_t (*job)();
    } ceilings[] = {{"machine: ray queries", "ray_queries", bench::ray_query_job},
                    {"machine: arithmetic", "arithmetic", bench::arithmetic_job}};
    for (const auto& [label, ceiling_name, job] : ceilings) {
        for (int threads : bench::thread_counts()) {
            const std::string name =
                std::string("ceiling/") + ceiling_name + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [label = std::string(label), job = job, threads](benchmark::State& state) {
                                             bench::independent_jobs(state, label, job, threads);
                                         })
                ->Iterations(bench::ceiling_runs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    bench::print_summary();
    benchmark::Shutdown();
    return 0;
}
