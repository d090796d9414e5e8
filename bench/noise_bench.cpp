// Gradient noise and its fractal sums as the rendering threads call them: many
// threads at once, each walking its own points. The "evals/s per thread" counter
// is the number of noise (or fBm) evaluations per second of one thread.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "core/vector.h"
#include "materials/proc_textures/noise.h"

namespace {

using pelarn::vector;

const vector center(0.0f, 0.0f, 0.0f);
const vector size(100.0f, 100.0f, 100.0f);
constexpr float persistence = 0.5f;

// Steps that are no multiple of the lattice, so that successive points fall in
// different cells and at different offsets.
const vector texture_step(0.137f, 0.071f, 0.053f);
const vector world_step(13.7f, 7.1f, 5.3f);
// Walks restart after this many points, keeping coordinates in the range a
// scene uses instead of drifting towards huge values.
constexpr std::int64_t walk_length = 4096;

void count_per_thread(benchmark::State& state, std::int64_t evaluations)
{
    state.counters["evals/s per thread"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgThreadsRate);
}

void perlin_noise(benchmark::State& state)
{
    const vector start(0.25f + state.thread_index(), 0.5f, 0.75f);
    vector q = start;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelarn::perlin_noise(q));
        q += texture_step;
        if (++evaluations % walk_length == 0) q = start;
    }
    count_per_thread(state, evaluations);
}
BENCHMARK(perlin_noise)->UseRealTime()->Threads(1)->Threads(2)->Threads(4)->Threads(8);

// The fBm of a given octave count (8: marble and wrinkled; 6 and 3: windy).
void noise_fbm(benchmark::State& state)
{
    const int octaves = static_cast<int>(state.range(0));
    const vector start(25.0f + 100.0f * state.thread_index(), 50.0f, 75.0f);
    vector p = start;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelarn::noise_fbm(p, center, size, persistence, octaves));
        p += world_step;
        if (++evaluations % walk_length == 0) p = start;
    }
    count_per_thread(state, evaluations);
}
BENCHMARK(noise_fbm)->Arg(3)->Arg(8)->UseRealTime()->Threads(1)->Threads(2)->Threads(4)->Threads(8);

void noise_turbulence(benchmark::State& state)
{
    const vector start(25.0f + 100.0f * state.thread_index(), 50.0f, 75.0f);
    vector p = start;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelarn::noise_turbulence(p, center, size, persistence, 8));
        p += world_step;
        if (++evaluations % walk_length == 0) p = start;
    }
    count_per_thread(state, evaluations);
}
BENCHMARK(noise_turbulence)->UseRealTime()->Threads(1)->Threads(4);

} // namespace
