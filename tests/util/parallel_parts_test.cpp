// The phase runner: no chunk of a phase starts before every chunk of the phases
// before it has ended, also when the threads must sleep through a long chunk, and a
// failure stops the chunks not yet begun and comes back to the caller. A job is split
// over no more threads than the processors the process may run on, and than other
// work leaves free.
#include "util/parallel_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace pelarn::test {
namespace {

#if defined(__linux__)
TEST(parallel_parts_test, a_process_bound_to_some_processors_splits_over_those_only)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // Bound to the processor it runs on now, then to that one and one more if any.
    const int here = sched_getcpu();
    ASSERT_GE(here, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int alone = usable_hardware_threads();
    const int alone_parts = parallel_part_count(1000000, 1);
    int other = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && other < 0; ++cpu) {
        if (cpu != here && CPU_ISSET(cpu, &saved)) other = cpu;
    }
    int pair = 0;
    if (other >= 0) {
        cpu_set_t two = one;
        CPU_SET(other, &two);
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        pair = parallel_part_count(1000000, 1);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(alone_parts, 1);
    if (other >= 0) {
        EXPECT_EQ(pair, 2);
    }
    EXPECT_EQ(usable_hardware_threads(), std::min(CPU_COUNT(&saved), static_cast<int>(std::thread::hardware_concurrency())));
}
#endif

TEST(parallel_parts_test, the_idle_processors_are_the_usable_ones_less_the_other_runnable_threads)
{
    // The runnable count includes the thread that reads it.
    const struct {
        const char* loadavg;
        int usable;
        int idle;
    } rows[] = {
        {"0.10 0.20 0.30 1/300 4242\n", 8, 8},
        {"3.00 2.50 2.00 4/310 4242\n", 8, 5},
        {"30.33 26.81 27.05 26/330 12107\n", 8, 1},
        {"7.90 7.00 6.00 8/310 4242\n", 8, 1},
        {"1.00 1.00 1.00 2/100 1\n", 1, 1},
        {"", 8, 8},
        {"not a load line", 6, 6},
        {"1.0 1.0 1.0 0/100 1", 4, 4},
    };
    for (const auto& r : rows)
        EXPECT_EQ(idle_hardware_threads_from(r.loadavg, r.usable), r.idle) << r.loadavg;
    const int idle = idle_hardware_threads();
    EXPECT_GE(idle, 1);
    EXPECT_LE(idle, usable_hardware_threads());
}

TEST(parallel_parts_test, later_phases_see_everything_earlier_phases_made)
{
    // Phase 0: one slow chunk (the other threads wait it out asleep) and many
    // quick ones; phase 1 reads what all of them wrote; phase 2 the same again.
    constexpr std::size_t chunks = 64;
    std::vector<int> made(chunks + 1, 0);
    std::vector<int> seen(chunks, 0);
    std::vector<int> seen_again(chunks, 0);
    run_phases_in_chunks(4, {chunks + 1, chunks, chunks}, [&](std::size_t phase, std::size_t chunk) {
        if (phase == 0) {
            if (chunk == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            made[chunk] = static_cast<int>(chunk) + 1;
        } else if (phase == 1) {
            int sum = 0;
            for (const int m : made) sum += m;
            seen[chunk] = sum;
        } else {
            seen_again[chunk] = seen[chunks - 1 - chunk];
        }
    });
    const int expected = static_cast<int>((chunks + 1) * (chunks + 2) / 2);
    for (std::size_t c = 0; c < chunks; ++c) {
        EXPECT_EQ(seen[c], expected) << "chunk " << c;
        EXPECT_EQ(seen_again[c], expected) << "chunk " << c;
    }
}

TEST(parallel_parts_test, a_failing_chunk_stops_the_later_phases_and_is_rethrown)
{
    std::atomic<int> later{0};
    EXPECT_THROW(run_phases_in_chunks(3, {8, 8, 8},
                                      [&](std::size_t phase, std::size_t chunk) {
                                          if (phase == 1 && chunk == 2) throw std::runtime_error("chunk failed");
                                          if (phase == 2) ++later;
                                      }),
                 std::runtime_error);
    EXPECT_EQ(later.load(), 0);
}

} // namespace
} // namespace pelarn::test
