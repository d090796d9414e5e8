// Irradiance cache lookups per second, alone and with several rendering threads
// sharing the cache's read lock, and the cost of an insert: the cache must answer
// far faster than the gathering it saves (32 and more traced rays per miss).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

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

} // namespace
