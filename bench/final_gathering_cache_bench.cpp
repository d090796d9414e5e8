// The irradiance cache's worth in one figure that any machine can compare: the final
// gathering example rendered with the cache against the same render without it, both
// on one rendering thread in this one process, reported as the ratio of their times.
// The plain render gathers at every pixel; the cached one looks up at every pixel and
// gathers only where the cache has too few samples, so a lookup that got slower (the
// cache's data or code placed less well by the build, or memory touched by other
// threads) shows as a larger ratio, whatever the speed of the machine. The cached render runs before and after the plain one and the median
// of those runs is used, so that a machine whose speed drifts during the long plain
// render hurts neither side alone. Every render draws the same random numbers, so the
// cached renders do the same work each time.
//
// The ratio of the processor time of the process is printed beside the wall clock's:
// on a shared machine the wall clock also counts the turns other programs took.
// The cached render should take at most 0.04 of the plain render's time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_median.h"
#include "example_render.h"

namespace pelarn::bench {
namespace {

const char* const example = "box_final_gathering.pelarn";
// Cached renders before the plain one, and as many after it.
constexpr int cached_runs_each_side = 2;
constexpr double target_ratio = 0.04;
constexpr std::uint32_t base_seed = 1;

bool render_with_cache(pelarn_renderer& renderer, bool use_cache, render_time& time)
{
    renderer.set_use_cache(use_cache);
    return render_timed(renderer, 1, time);
}

void cache_against_plain(benchmark::State& state)
{
    pelarn_renderer& renderer = open_example(example);
    renderer.set_base_seed(base_seed);
    for (auto _ : state) {
        std::vector<double> cached_wall;
        std::vector<double> cached_cpu;
        render_time plain;
        bool rendered = true;
        for (int side = 0; side < 2 && rendered; ++side) {
            if (side == 1) rendered = render_with_cache(renderer, false, plain);
            for (int i = 0; i < cached_runs_each_side && rendered; ++i) {
                render_time t;
                rendered = render_with_cache(renderer, true, t);
                cached_wall.push_back(t.wall_seconds);
                cached_cpu.push_back(t.cpu_seconds);
            }
        }
        if (!rendered) {
            state.SkipWithError("nothing rendered");
            return;
        }
        const double wall = median_of(cached_wall);
        const double cpu = median_of(cached_cpu);
        state.SetIterationTime(wall);
        state.counters["cached_s"] = wall;
        state.counters["plain_s"] = plain.wall_seconds;
        state.counters["ratio"] = wall / plain.wall_seconds;
        state.counters["cpu_ratio"] = cpu / plain.cpu_seconds;
        std::printf("cached over plain final gathering, one thread: %.4f (%.3f s / %.3f s); processor time "
                    "%.4f (%.3f s / %.3f s); at most %.2f wanted\n",
                    wall / plain.wall_seconds, wall, plain.wall_seconds, cpu / plain.cpu_seconds, cpu,
                    plain.cpu_seconds, target_ratio);
    }
}

} // namespace
} // namespace pelarn::bench

int main(int argc, char** argv)
{
    const pelarn::bench::example_render_program program;
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("final_gathering/cache_over_plain/threads:1", pelarn::bench::cache_against_plain)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
