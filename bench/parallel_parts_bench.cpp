// The cost of sharing a job out over threads, apart from any work: a job of empty
// chunks over a number of phases, on 1 to 4 threads. What is left is the hand-off
// (helpers taking the job, phase ends, the caller waiting for its helpers), which every
// multi-threaded pass of the mesh code pays once per run and once per phase.
#include "util/parallel_parts.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

namespace {

void parallel_parts_bench_empty_phases(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const std::vector<std::size_t> chunk_counts(static_cast<std::size_t>(state.range(1)), static_cast<std::size_t>(threads));
    std::atomic<std::size_t> chunks_run{0};
    for (auto _ : state) {
        pelarn::run_phases_in_chunks(threads, chunk_counts,
                                     [&](std::size_t, std::size_t) { chunks_run.fetch_add(1, std::memory_order_relaxed); });
    }
    benchmark::DoNotOptimize(chunks_run.load());
}

} // namespace

// Arguments: threads, phases.
BENCHMARK(parallel_parts_bench_empty_phases)
    ->ArgsProduct({{1, 2, 3, 4}, {1, 25}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
