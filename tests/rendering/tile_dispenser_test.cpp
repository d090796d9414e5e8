// The dispenser's progressive order (coarse to fine, every pixel exactly once) and
// its pass barrier and stop with several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "rendering/tile_dispenser.h"

namespace pelarn::test {
namespace {

using rectangle = tile_dispenser::rectangle;
using block = tile_dispenser::block;

// Every block of every pass, from the resetting thread (which passes the barrier
// alone), in the order handed out.
std::vector<block> all_blocks(tile_dispenser& d)
{
    std::vector<block> blocks;
    // size() is the block size of the current pass and becomes 0 once the one-pixel pass has
    // ended, which stops this loop.
    while (d.size() > 0) {
        block b;
        while (d.next_block(b))
            blocks.push_back(b);
        // next_block keeps returning false at the end of a pass until end_pass moves on to the
        // next size, so without this call the outer loop would spin on an exhausted pass.
        d.end_pass();
    }
    return blocks;
}

// How many times each pixel of the area was a block's top-left corner.
std::map<std::pair<int, int>, int> sampled_pixels(const std::vector<block>& blocks)
{
    std::map<std::pair<int, int>, int> sampled;
    // Blocks are keyed by corner alone, whatever their size, so a pixel handed out again in a
    // finer pass shows up as a count of 2. The number of keys is the number of distinct pixels.
    for (const block& b : blocks)
        ++sampled[{b.x, b.y}];
    return sampled;
}

struct first_size_case {
    int width;
    int height;
    int size;
};

class first_block_size_test : public ::testing::TestWithParam<first_size_case> {};

// For 400 x 300 a quarter of the shorter side is 75, giving 64. The bound is strict: 1024 gives
// 256 and so 128, and 8 gives 2 and so 1. The size does not drop below 1, and 4000 x 3000 expects
// 256 although 512 is also below 750.
TEST_P(first_block_size_test, is_the_largest_power_of_two_below_a_quarter_of_the_shorter_side)
{
    const first_size_case& c = GetParam();
    tile_dispenser d;
    d.reset(c.width, c.height, rectangle{0, 0, c.width, c.height}, 1);
    EXPECT_EQ(d.first_size(), c.size);
    EXPECT_EQ(d.size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(image_sizes, first_block_size_test,
                         ::testing::Values(first_size_case{400, 300, 64}, first_size_case{1024, 1024, 128},
                                           first_size_case{4000, 3000, 256}, first_size_case{300, 7, 1},
                                           first_size_case{8, 8, 1}, first_size_case{12, 100, 2}),
                         [](const ::testing::TestParamInfo<first_size_case>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so two cases of the same width and height cannot both
                             // be in this table.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(tile_dispenser_test, the_first_two_passes_of_400_by_300_go_coarse_then_fill_in)
{
    tile_dispenser d;
    d.reset(400, 300, rectangle{0, 0, 400, 300}, 1);
    std::vector<block> first;
    block b;
    while (d.next_block(b))
        first.push_back(b);
    // Blocks that start inside the image count even when they stick out of it: 400 / 64 rounds up
    // to 7 columns, the last at x = 384, and 300 / 64 rounds up to 5 rows, the last at y = 256.
    ASSERT_EQ(first.size(), 35u); // 7 x 5
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, static_cast<int>(i % 7) * 64);
        EXPECT_EQ(first[i].y, static_cast<int>(i / 7) * 64);
        EXPECT_EQ(first[i].size, 64);
    }
    d.end_pass();
    ASSERT_EQ(d.size(), 32);
    std::vector<block> second;
    while (d.next_block(b))
        second.push_back(b);
    // The indexing below needs these blocks to exist, so a shorter pass has to end the test here.
    ASSERT_GE(second.size(), 3u);
    // Row 0 holds corners of the first pass at x = 0, 64, 128 and so on, so the second pass takes
    // the columns between them: 32, then 96.
    EXPECT_EQ(second[0].x, 32);
    EXPECT_EQ(second[0].y, 0);
    EXPECT_EQ(second[1].x, 96);
    for (const block& s : second) {
        EXPECT_EQ(s.size, 32);
        // A corner on the 64 grid in both directions was sampled by the first pass. One that is a
        // multiple of 64 in a single direction, such as (0, 32), is still new.
        EXPECT_FALSE(s.x % 64 == 0 && s.y % 64 == 0) << s.x << ", " << s.y;
    }
    // Row 32 has every column.
    EXPECT_TRUE(std::any_of(second.begin(), second.end(), [](const block& s) { return s.x == 0 && s.y == 32; }));
}

struct area_case {
    const char* name;
    int image_width;
    int image_height;
    rectangle area;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of area_case. Failures then show the case's name instead of its raw bytes.
void PrintTo(const area_case& c, std::ostream* os) { *os << c.name; }

class pixel_coverage_test : public ::testing::TestWithParam<area_case> {};

// Three checks together give exact coverage: as many distinct pixels as the area holds, none
// counted twice, and none outside the area. For the empty area both sides of the count are 0 and
// the loop has nothing to check.
TEST_P(pixel_coverage_test, every_pixel_of_the_area_is_sampled_exactly_once)
{
    const area_case& c = GetParam();
    tile_dispenser d;
    d.reset(c.image_width, c.image_height, c.area, 1);
    const auto blocks = all_blocks(d);
    const auto sampled = sampled_pixels(blocks);
    EXPECT_EQ(static_cast<int>(sampled.size()), c.area.width * c.area.height);
    for (const auto& [pixel, times] : sampled) {
        EXPECT_EQ(times, 1) << pixel.first << ", " << pixel.second;
        EXPECT_GE(pixel.first, c.area.x);
        EXPECT_LT(pixel.first, c.area.x + c.area.width);
        EXPECT_GE(pixel.second, c.area.y);
        EXPECT_LT(pixel.second, c.area.y + c.area.height);
    }
    // Each block stands for one sampled pixel, its corner, so the number of blocks handed out
    // equals the area in pixels whatever the block sizes were.
    EXPECT_EQ(d.dispensed(), c.area.width * c.area.height);
    EXPECT_EQ(d.size(), 0);
    block b;
    EXPECT_FALSE(d.next_block(b));
}

INSTANTIATE_TEST_SUITE_P(areas, pixel_coverage_test,
                         ::testing::Values(area_case{"whole_400x300", 400, 300, rectangle{0, 0, 400, 300}},
                                           area_case{"one_row", 400, 300, rectangle{0, 299, 400, 1}},
                                           area_case{"odd_partial_area", 400, 300, rectangle{3, 5, 37, 23}},
                                           area_case{"one_column", 640, 480, rectangle{639, 0, 1, 480}},
                                           area_case{"empty", 400, 300, rectangle{10, 10, 0, 0}}),
                         [](const ::testing::TestParamInfo<area_case>& info) { return std::string(info.param.name); });

TEST(tile_dispenser_test, after_the_one_pixel_pass_nothing_is_left)
{
    tile_dispenser d;
    // A quarter of 4 is 1, so the first pass is already the one-pixel pass and its 16 blocks are
    // the whole render.
    d.reset(4, 4, rectangle{0, 0, 4, 4}, 1);
    ASSERT_EQ(d.size(), 1);
    block b;
    while (d.next_block(b)) {
    }
    d.end_pass();
    EXPECT_EQ(d.size(), 0);
    EXPECT_FALSE(d.next_block(b));
    EXPECT_EQ(d.dispensed(), 16);
}

TEST(tile_dispenser_test, end_pass_on_the_resetting_thread_halves_at_once)
{
    tile_dispenser d;
    // The barrier is set for three arrivals, but the thread that called reset passes it alone. A
    // single block of the 64 pass has been taken here, so end_pass also leaves the rest of that
    // pass behind.
    d.reset(400, 300, rectangle{0, 0, 400, 300}, 3); // three threads, but it runs alone
    block b;
    ASSERT_TRUE(d.next_block(b));
    d.end_pass();
    EXPECT_EQ(d.size(), 32);
    EXPECT_EQ(d.y(), 0);
}

TEST(tile_dispenser_test, no_thread_takes_a_block_of_the_next_pass_before_all_have_arrived)
{
    const int threads = 3;
    tile_dispenser d;
    // A quarter of 120 is 30, so the passes have sizes 16, 8, 4, 2 and 1, and the workers meet at
    // the barrier five times.
    d.reset(160, 120, rectangle{0, 0, 160, 120}, threads);
    // A log of arrivals at the barrier and of blocks taken, in one global order.
    std::mutex log_mutex;
    std::vector<std::pair<char, int>> log; // ('a', size of the pass ended) or ('t', block size)
    std::vector<std::vector<block>> taken(threads);
    // This has to be cleared before the reader is joined, or the join would never return.
    std::atomic<bool> polling{true};
    // The panels poll the progress while the workers run.
    std::thread reader([&] {
        long sum = 0;
        while (polling)
            sum += d.size() + d.y() + d.dispensed() + (d.stopped() ? 1 : 0);
        EXPECT_GE(sum, 0);
    });
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            while (d.size() > 0 && !d.stopped()) {
                block b;
                while (d.next_block(b)) {
                    {
                        std::lock_guard<std::mutex> lock(log_mutex);
                        log.emplace_back('t', b.size);
                    }
                    // Each worker appends to its own vector, so this needs no lock. The vectors
                    // are read after the join.
                    taken[static_cast<std::size_t>(t)].push_back(b);
                }
                {
                    std::lock_guard<std::mutex> lock(log_mutex);
                    // The arrival is logged before end_pass is called. Logged afterwards, it could
                    // land behind blocks that another thread had already taken from the next pass.
                    // The size read here is still that of the pass being ended, because the
                    // barrier cannot open without this thread.
                    log.emplace_back('a', d.size());
                }
                d.end_pass();
            }
        });
    }
    for (auto& th : pool)
        th.join();
    polling = false;
    reader.join();

    // Every block of a pass is logged after the three arrivals that ended the pass
    // before it.
    std::map<int, int> arrivals; // by the size of the pass ended
    for (const auto& [kind, size] : log) {
        if (kind == 'a') {
            // The log is replayed in order, so at each block the map holds the arrivals logged
            // before it. A block of size 8 needs three arrivals for size 16; blocks of the first
            // size have no earlier pass and are skipped.
            ++arrivals[size];
        } else if (size < d.first_size()) {
            EXPECT_EQ(arrivals[size * 2], threads) << "a block of size " << size << " before the barrier";
        }
    }
    for (const auto& [size, count] : arrivals)
        EXPECT_EQ(count, threads) << "pass of size " << size;
    std::vector<block> all;
    for (const auto& v : taken)
        all.insert(all.end(), v.begin(), v.end());
    const auto sampled = sampled_pixels(all);
    EXPECT_EQ(static_cast<int>(sampled.size()), 160 * 120);
    EXPECT_EQ(d.dispensed(), 160 * 120);
}

// The main thread called reset and never arrives, so two of the three expected threads wait until
// stop is called.
TEST(tile_dispenser_test, stop_releases_the_threads_waiting_at_the_barrier)
{
    tile_dispenser d;
    d.reset(400, 300, rectangle{0, 0, 400, 300}, 3);
    auto worker = [&d] {
        block b;
        while (d.next_block(b)) {
        }
        d.end_pass(); // waits for a third thread that never comes
        // Without the stop, this call would come after the barrier had opened and would get a
        // block of the 32 pass. False shows that the waiting threads were released into a stopped
        // render.
        return d.next_block(b);
    };
    // A future from std::async waits for its thread when destroyed. Both are declared after the
    // dispenser, so they go first and the workers never outlive it.
    auto first = std::async(std::launch::async, worker);
    auto second = std::async(std::launch::async, worker);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // The 200 milliseconds were already spent on the first future, so the second needs no further
    // wait.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    d.stop();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(first.get());
    EXPECT_FALSE(second.get());
    EXPECT_TRUE(d.stopped());
    // After a stop the barrier does not wait.
    std::async(std::launch::async, [&d] { d.end_pass(); }).wait();
}

// --- Runs, passes without a barrier ---

// Every block `next_run` hands out to one thread, run by run.
std::vector<std::vector<block>> all_runs(tile_dispenser& d, int max_columns)
{
    std::vector<std::vector<block>> runs;
    std::vector<block> room(static_cast<std::size_t>(max_columns));
    // next_run moves on to the next pass by itself, with no end_pass, and returns 0 when the
    // render is over. The buffer is reused by each call, so its first n blocks are copied out.
    for (int n; (n = d.next_run(room.data(), max_columns)) > 0;)
        runs.emplace_back(room.begin(), room.begin() + n);
    return runs;
}

struct run_case {
    int width;
    int height;
    rectangle area;
    int threads;
    // Widest run in pixels, not in blocks: 32 allows four blocks of size 8, and one block of size
    // 64 because a run has at least one.
    int max_columns;
};

class run_order_test : public ::testing::TestWithParam<run_case> {};

// The reference order comes from next_block and end_pass on a single thread. Joining the runs end
// to end must reproduce it block for block, so the thread count may change where runs are cut but
// not their order.
TEST_P(run_order_test, one_thread_gets_the_blocks_of_the_barrier_order_in_runs_of_one_pass)
{
    const run_case c = GetParam();
    tile_dispenser by_block;
    by_block.reset(c.width, c.height, c.area, 1);
    const std::vector<block> expected = all_blocks(by_block);

    tile_dispenser by_run;
    // The thread count only cuts the runs shorter.
    by_run.reset(c.width, c.height, c.area, c.threads);
    std::vector<block> got;
    for (const std::vector<block>& run : all_runs(by_run, c.max_columns)) {
        ASSERT_FALSE(run.empty());
        // A run never mixes passes and is at most max_columns wide (one block at least).
        const int size = run.front().size;
        EXPECT_LE(static_cast<int>(run.size()), std::max(1, c.max_columns / size));
        for (const block& b : run) {
            EXPECT_EQ(b.size, size);
            got.push_back(b);
        }
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_EQ(got[i].y, expected[i].y) << i;
        EXPECT_EQ(got[i].size, expected[i].size) << i;
    }
    EXPECT_EQ(by_run.size(), 0);
    EXPECT_EQ(by_run.dispensed(), c.area.width * c.area.height);
}

INSTANTIATE_TEST_SUITE_P(areas, run_order_test,
                         ::testing::Values(run_case{400, 300, rectangle{0, 0, 400, 300}, 1, 32},
                                           run_case{400, 300, rectangle{0, 0, 400, 300}, 8, 32},
                                           run_case{160, 120, rectangle{13, 7, 101, 77}, 3, 5},
                                           run_case{7, 5, rectangle{0, 0, 7, 5}, 2, 1},
                                           run_case{1, 1, rectangle{0, 0, 1, 1}, 4, 32}));

TEST(tile_dispenser_test, runs_get_short_as_the_pass_runs_out)
{
    // 400 x 300 in one-pixel blocks: the last pass has 90,000 blocks.
    tile_dispenser d;
    d.reset(400, 300, rectangle{0, 0, 400, 300}, 4);
    std::vector<block> room(32);
    while (d.size() != 1) ASSERT_GT(d.next_run(room.data(), 32), 0);
    // The whole width early in the pass, one block at its very end.
    EXPECT_EQ(d.next_run(room.data(), 32), 32);
    int last = 0;
    // The final call returns 0 and ends the loop before the assignment, so `last` keeps the length
    // of the last run that held blocks.
    for (int n; (n = d.next_run(room.data(), 32)) > 0;) last = n;
    EXPECT_EQ(last, 1);
}

TEST(tile_dispenser_test, a_thread_takes_the_next_pass_while_another_still_samples_a_block)
{
    tile_dispenser d;
    d.reset(64, 48, rectangle{0, 0, 64, 48}, 2);
    std::vector<block> held(1);
    // A width of one pixel limits the run to a single block, which this thread keeps while the
    // other one works.
    ASSERT_EQ(d.next_run(held.data(), 1), 1);
    EXPECT_EQ(held[0].size, d.first_size());
    // The other thread runs to the end of the render without waiting for the first.
    std::vector<block> rest;
    auto other = std::async(std::launch::async, [&d, &rest] {
        for (const std::vector<block>& run : all_runs(d, 8)) rest.insert(rest.end(), run.begin(), run.end());
    });
    // Once the future is ready, the other thread's writes to `rest` are visible here, so the
    // vector can be used without a lock.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The held block was never handed to the other thread. Its corner is the one pixel missing
    // from the 64 x 48, and adding it completes the count.
    rest.push_back(held[0]);
    const auto sampled = sampled_pixels(rest);
    EXPECT_EQ(static_cast<int>(sampled.size()), 64 * 48);
    for (const auto& [pixel, count] : sampled) EXPECT_EQ(count, 1);
    EXPECT_EQ(d.next_run(held.data(), 1), 0);
}

TEST(tile_dispenser_test, threads_taking_runs_sample_every_pixel_once_and_a_stop_ends_them)
{
    for (const bool stop_early : {false, true}) {
        tile_dispenser d;
        d.reset(160, 120, rectangle{0, 0, 160, 120}, 4);
        std::mutex taken_mutex;
        std::vector<block> taken;
        std::vector<std::thread> pool;
        for (int t = 0; t < 4; ++t) {
            pool.emplace_back([&] {
                std::vector<block> room(16);
                for (int n; (n = d.next_run(room.data(), 16)) > 0;) {
                    std::lock_guard<std::mutex> lock(taken_mutex);
                    taken.insert(taken.end(), room.begin(), room.begin() + n);
                    // The stop is called with the lock held, when each of the other three threads
                    // can have at most one run of 16 in hand. The list therefore ends with at most
                    // 100 + 16 + 48 = 164 blocks, far below the 19,200 pixels of the image.
                    if (stop_early && taken.size() > 100) d.stop();
                }
            });
        }
        for (std::thread& th : pool) th.join();
        const auto sampled = sampled_pixels(taken);
        // This holds for the stopped render too: a stop leaves pixels out but does not hand any
        // out twice.
        for (const auto& [pixel, count] : sampled) EXPECT_EQ(count, 1);
        if (stop_early) {
            EXPECT_LT(static_cast<int>(sampled.size()), 160 * 120);
            EXPECT_TRUE(d.stopped());
        } else {
            EXPECT_EQ(static_cast<int>(sampled.size()), 160 * 120);
            EXPECT_EQ(d.dispensed(), 160 * 120);
        }
    }
}

} // namespace
} // namespace pelarn::test
