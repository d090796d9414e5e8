// The worker pool: every chunk of a job runs exactly once whoever takes it, the
// results are those of one thread, helpers really join in and are the same threads
// run after run, a job may run inside another one's chunk or beside another job, a
// helper's failure reaches the caller, and a child process after fork() gets helpers
// of its own.
#include "util/worker_pool.h"
#include "util/parallel_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pelarn::test {
namespace {

// Waits until `count` reaches `wanted`; gives up after some seconds so that a pool
// that never sends its helpers fails the test instead of hanging it.
bool worker_pool_test_wait_for(const std::atomic<int>& count, int wanted)
{
    for (int turn = 0; turn < 5000 && count.load() < wanted; ++turn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return count.load() >= wanted;
}

// Phases that each read the whole of the phase before: a prefix of running sums.
std::vector<long> worker_pool_test_sums(int threads, std::size_t chunks, std::vector<int>* runs)
{
    constexpr std::size_t phases = 6;
    std::vector<long> values(chunks, 1);
    std::vector<long> next(chunks, 0);
    std::vector<std::size_t> counts(phases, chunks);
    run_phases_in_chunks(threads, counts, [&](std::size_t phase, std::size_t chunk) {
        if (runs) ++(*runs)[phase * chunks + chunk];
        const std::vector<long>& from = phase % 2 == 0 ? values : next;
        std::vector<long>& to = phase % 2 == 0 ? next : values;
        long sum = 0;
        for (std::size_t c = 0; c <= chunk; ++c) sum += from[c] * static_cast<long>(phase + 1);
        to[chunk] = sum % 1000003;
    });
    return values;
}

TEST(worker_pool_test, every_chunk_runs_once_and_the_results_are_one_threads)
{
    // More chunks than threads, and more threads than chunks; run after run.
    for (const std::size_t chunks : {std::size_t(3), std::size_t(97)}) {
        const std::vector<long> alone = worker_pool_test_sums(1, chunks, nullptr);
        for (const int threads : {2, 4, 7}) {
            for (int run = 0; run < 20; ++run) {
                std::vector<int> runs(6 * chunks, 0);
                EXPECT_EQ(worker_pool_test_sums(threads, chunks, &runs), alone)
                    << chunks << " chunks, " << threads << " threads, run " << run;
                EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<long>(runs.size()))
                    << chunks << " chunks, " << threads << " threads, run " << run;
            }
        }
    }
}

TEST(worker_pool_test, helpers_join_in_and_are_the_same_threads_run_after_run)
{
    int threads_after_first = 0;
    for (int run = 0; run < 10; ++run) {
        std::atomic<int> inside{0};
        std::mutex seen_lock;
        std::set<std::thread::id> seen;
        const std::thread::id caller = std::this_thread::get_id();
        worker_pool::run_with_helpers(2, [&] {
            {
                const std::lock_guard<std::mutex> hold(seen_lock);
                seen.insert(std::this_thread::get_id());
            }
            ++inside;
            // The caller holds on until both helpers are in: they must come.
            if (std::this_thread::get_id() == caller) {
                EXPECT_TRUE(worker_pool_test_wait_for(inside, 3)) << "run " << run;
            }
        });
        ASSERT_EQ(seen.size(), 3u) << "run " << run;
        // Parked threads are woken again, not new ones started.
        if (run == 0) threads_after_first = worker_pool::thread_count();
        EXPECT_EQ(worker_pool::thread_count(), threads_after_first) << "run " << run;
    }
}

TEST(worker_pool_test, jobs_run_inside_a_chunk_and_beside_each_other)
{
    constexpr std::size_t outer = 8;
    constexpr std::size_t inner = 16;
    // Inside: each chunk of an outer job runs a job of its own.
    std::vector<std::atomic<int>> nested(outer * inner);
    run_phases_in_chunks(4, {outer}, [&](std::size_t, std::size_t o) {
        run_phases_in_chunks(3, {inner, inner}, [&](std::size_t phase, std::size_t i) {
            if (phase == 1) ++nested[o * inner + i];
        });
    });
    for (std::size_t k = 0; k < nested.size(); ++k) EXPECT_EQ(nested[k].load(), 1) << "chunk " << k;

    // Beside: four threads run jobs at the same time, over and over.
    std::vector<std::thread> callers;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t, &wrong] {
            const std::vector<long> alone = worker_pool_test_sums(1, 40, nullptr);
            for (int run = 0; run < 30; ++run) {
                if (worker_pool_test_sums(3, 40, nullptr) != alone) ++wrong[t];
            }
        });
    }
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(worker_pool_test, a_helpers_failure_reaches_the_caller)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> inside{0};
    EXPECT_THROW(worker_pool::run_with_helpers(1,
                                               [&] {
                                                   ++inside;
                                                   if (std::this_thread::get_id() != caller) throw std::runtime_error("helper failed");
                                                   EXPECT_TRUE(worker_pool_test_wait_for(inside, 2));
                                               }),
                 std::runtime_error);
    // The pool goes on serving.
    std::vector<int> runs(6 * 10, 0);
    worker_pool_test_sums(3, 10, &runs);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 60);
}

#if defined(__unix__)
TEST(worker_pool_test, a_forked_child_gets_helpers_of_its_own)
{
    // The parent's pool has parked threads; the child has none of them.
    worker_pool::run_with_helpers(2, [] {});
    ASSERT_GE(worker_pool::thread_count(), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> inside{0};
        const std::thread::id caller = std::this_thread::get_id();
        bool came = false;
        worker_pool::run_with_helpers(2, [&] {
            ++inside;
            if (std::this_thread::get_id() == caller) came = worker_pool_test_wait_for(inside, 3);
        });
        _exit(came ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
} // namespace pelarn::test
