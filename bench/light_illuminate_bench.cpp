// Illuminate calls per second per rendering thread for each light kind: the cost of
// one light sample in the renderer's direct lighting, shadow test included (the
// shadow test finds no occluder here, as the scene has no triangles).
#include <benchmark/benchmark.h>

#include <array>
#include <thread>

#include "models/ambient_light.h"
#include "models/directional_light.h"
#include "models/line_light.h"
#include "models/plane_light.h"
#include "models/point_light.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"

namespace {

using namespace pelarn;

// Shaded points spread in front of every light, so no branch is always taken.
std::array<ray_hit, 64> shaded_points()
{
    std::array<ray_hit, 64> hits{};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const float f = static_cast<float>(i);
        hits[i].point = vector(-400.0f + 12.5f * f, 300.0f - 9.0f * f, 200.0f + 7.0f * f);
        hits[i].normal = vector(0.0f, 0.0f, -1.0f);
    }
    return hits;
}

template <class Light>
Light& prepared_light()
{
    // Prepared once, before any benchmark thread samples it, as the renderer does.
    static Light& light = []() -> Light& {
        static Light l;
        if constexpr (std::is_same_v<Light, point_light>) l.set_is_spot_light(true);
        rendering_scene scene(1u);
        l.prepare(scene);
        return l;
    }();
    return light;
}

template <class Light>
void illuminate(benchmark::State& state)
{
    const Light& light = prepared_light<Light>();
    rendering_scene scene(7u, static_cast<int>(state.thread_index()));
    const auto hits = shaded_points();
    std::size_t i = 0;
    for (auto _ : state) {
        vector direction;
        float pdf = 0.0f;
        benchmark::DoNotOptimize(light.illuminate(hits[i], scene, direction, pdf));
        benchmark::DoNotOptimize(direction);
        i = (i + 1) % hits.size();
    }
    state.counters["illuminate/s per thread"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreadsRate);
}

int max_threads()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

BENCHMARK_TEMPLATE(illuminate, directional_light)->ThreadRange(1, max_threads())->UseRealTime();
BENCHMARK_TEMPLATE(illuminate, point_light)->ThreadRange(1, max_threads())->UseRealTime();
BENCHMARK_TEMPLATE(illuminate, plane_light)->ThreadRange(1, max_threads())->UseRealTime();
BENCHMARK_TEMPLATE(illuminate, line_light)->ThreadRange(1, max_threads())->UseRealTime();
BENCHMARK_TEMPLATE(illuminate, ambient_light)->ThreadRange(1, max_threads())->UseRealTime();

} // namespace
