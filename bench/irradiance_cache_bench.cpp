// Irradiance cache lookups per second, alone and with several rendering threads
// sharing the cache, and the cost of an insert: the cache must answer far faster than
// the gathering it saves (32 and more traced rays per miss). The memory row fills a
// fresh cache with many samples, as a render at a fine error does, and gives the
// resident memory the cache took per sample, the process's peak and the time per
// insert.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "fresh_process.h"
#include "rendering/bounding_box_measures.h"
#include "rendering/irradiance_cache.h"
#include "rendering/ray_hit.h"

namespace {

using namespace pelarn;

constexpr int filled_sample_count = 20000;

// A floor of a 100-unit scene covered by samples as a render would leave it.
irradiance_cache& filled_cache()
{
    static irradiance_cache& cache = []() -> irradiance_cache& {
        static irradiance_cache c;
        c.reset(make_box(vector(0, 0, 0), vector(100, 100, 100)), 1.0f);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> pos(0.0f, 100.0f);
        std::uniform_real_distribution<float> dist(2.0f, 10.0f);
        for (int i = 0; i < filled_sample_count; ++i)
            c.insert(color_t<float>(0.5f, 0.5f, 0.5f), vector(0, 1, 0), vector(pos(rng), 0.0f, pos(rng)), dist(rng));
        return c;
    }();
    return cache;
}

std::vector<ray_hit> floor_points(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, 100.0f);
    std::vector<ray_hit> hits(256);
    for (ray_hit& h : hits) {
        h.point = vector(pos(rng), 0.0f, pos(rng));
        h.normal = vector(0, 1, 0);
    }
    return hits;
}

void lookup(benchmark::State& state)
{
    const irradiance_cache& cache = filled_cache();
    const std::vector<ray_hit> hits = floor_points(static_cast<unsigned>(state.thread_index() + 7));
    std::size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        color_t<float> e;
        found += cache.lookup(e, hits[i++ % hits.size()]) ? 1 : 0;
        benchmark::DoNotOptimize(e);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(lookup)->ThreadRange(1, 8)->UseRealTime();

void insert(benchmark::State& state)
{
    irradiance_cache cache;
    cache.reset(make_box(vector(0, 0, 0), vector(100, 100, 100)), 1.0f);
    const std::vector<ray_hit> hits = floor_points(3);
    std::size_t i = 0;
    for (auto _ : state) {
        const ray_hit& h = hits[i++ % hits.size()];
        cache.insert(color_t<float>(1, 1, 1), h.normal, h.point, 5.0f);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(insert);

void many_samples(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0.0f, 100.0f);
    std::uniform_real_distribution<float> dist(2.0f, 10.0f);
    std::vector<vector> points;
    std::vector<float> distances;
    for (int i = 0; i < count; ++i) {
        points.emplace_back(pos(rng), 0.0f, pos(rng));
        distances.push_back(dist(rng));
    }
    for (auto _ : state) {
        const long before_kib = bench::proc_kib("/proc/self/status", "VmRSS:");
        auto cache = std::make_unique<irradiance_cache>();
        cache->reset(make_box(vector(0, 0, 0), vector(100, 100, 100)), 1.0f);
        for (int i = 0; i < count; ++i)
            cache->insert(color_t<float>(0.5f, 0.5f, 0.5f), vector(0, 1, 0), points[static_cast<std::size_t>(i)],
                         distances[static_cast<std::size_t>(i)]);
        const long after_kib = bench::proc_kib("/proc/self/status", "VmRSS:");
        state.counters["bytes_per_sample"] = 1024.0 * static_cast<double>(after_kib - before_kib) / count;
        state.counters["cache_MB"] = static_cast<double>(after_kib - before_kib) / 1024.0;
        state.counters["peak_MB"] = static_cast<double>(bench::proc_kib("/proc/self/status", "VmHWM:")) / 1024.0;
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(many_samples)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
