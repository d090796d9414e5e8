// Helpers for splitting a job over threads: how many parts a job is worth, where each
// part starts, and a runner for jobs made of phases of chunks.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/worker_pool.h"

namespace pelarn {

// The processors this process may run on: the hardware's, fewer where the process is
// bound to some of them (taskset, a container's cpuset). More threads than that only
// take turns on the same processors, and a thread waiting for its turn holds up every
// phase it has a chunk of.
int usable_hardware_threads();

// The usable processors that other work leaves free at the moment, at least one: the
// kernel's count of runnable threads (the fourth field of /proc/loadavg, "runnable/
// total", which counts the asking thread too) taken from usable_hardware_threads().
// A job of phases split over processors that other programs keep busy waits at every
// phase for the helper that gets no turn, and ends later than on one thread.
int idle_hardware_threads();
// The same from the text of /proc/loadavg; `usable` where the text has no count.
int idle_hardware_threads_from(const std::string& loadavg, int usable);

// How many parts a job of `items` is worth splitting into, `items_per_part` at
// least in each, at most one per usable hardware thread.
inline int parallel_part_count(std::size_t items, std::size_t items_per_part)
{
    const std::size_t worth = items / std::max<std::size_t>(1, items_per_part);
    // A job of one part asks the kernel nothing: counting the processors takes two
    // system calls and a file read, far more than a small job (a document of many
    // empty meshes works out the normals of each).
    if (worth <= 1) return 1;
    const auto hardware = static_cast<std::size_t>(usable_hardware_threads());
    return static_cast<int>(std::max<std::size_t>(1, std::min(hardware, worth)));
}

// The first item of part `part` of `parts` over `items` items; part `parts` gives the end.
inline std::size_t parallel_part_begin(std::size_t items, int parts, int part)
{
    return items / static_cast<std::size_t>(parts) * static_cast<std::size_t>(part) +
           std::min(items % static_cast<std::size_t>(parts), static_cast<std::size_t>(part));
}

// Runs a job made of phases, each cut into chunks: work(phase, chunk) for every chunk
// of every phase, on up to `threads` threads (the calling one included). A chunk of a
// phase starts only when every chunk of the phases before it has ended; within a phase
// the threads take chunks as they come free, so a thread the machine keeps waiting
// holds up no more than the chunk it has taken. The first exception a chunk throws is
// rethrown at the end; the chunks not yet started then do not run, since later phases
// build on what the failed one would have made. A thread that finds the next phase
// not yet open spins a few turns and then sleeps until the phase opens: a phase may
// wait long for one slow chunk, and threads spinning all that time take the machine
// from the threads that do the work. The helpers are the worker pool's parked threads;
// a helper that comes late finds the chunks taken, and the calling thread alone can
// finish the job, so a job may run inside another one's chunk or beside it.
template <class Work>
void run_phases_in_chunks(int threads, const std::vector<std::size_t>& chunk_counts, const Work& work)
{
    const std::size_t phases = chunk_counts.size();
    struct phase_progress {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
    };
    std::unique_ptr<phase_progress[]> progress(new phase_progress[phases]);
    std::mutex failure_lock;
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    std::mutex phase_lock;
    std::condition_variable phase_ended;
    const auto run = [&] {
        for (std::size_t p = 0; p < phases; ++p) {
            if (p > 0) {
                const auto open = [&] { return progress[p - 1].done.load(std::memory_order_acquire) >= chunk_counts[p - 1]; };
                for (int turn = 0; !open(); ++turn) {
                    if (turn < 64) {
                        std::this_thread::yield();
                        continue;
                    }
                    std::unique_lock<std::mutex> hold(phase_lock);
                    phase_ended.wait(hold, open);
                }
            }
            for (;;) {
                const std::size_t c = progress[p].next.fetch_add(1, std::memory_order_relaxed);
                if (c >= chunk_counts[p]) break;
                try {
                    if (!failed.load(std::memory_order_relaxed)) work(p, c);
                } catch (...) {
                    const std::lock_guard<std::mutex> hold(failure_lock);
                    if (!failure) failure = std::current_exception();
                    failed.store(true, std::memory_order_relaxed);
                }
                if (progress[p].done.fetch_add(1, std::memory_order_acq_rel) + 1 == chunk_counts[p]) {
                    const std::lock_guard<std::mutex> hold(phase_lock);
                    phase_ended.notify_all();
                }
            }
        }
    };
    worker_pool::run_with_helpers(threads - 1, run);
    if (failure) std::rethrow_exception(failure);
}

} // namespace pelarn
