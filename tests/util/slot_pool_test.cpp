#include "util/slot_pool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

// How many slots of the pool's size fit in the first block of a pool.
std::size_t first_block_slots(const slot_pool& pool)
{
    std::size_t n = 0;
    slot_pool probe(pool.slot_bytes());
    std::vector<void*> taken;
    while (probe.block_count() <= 1) {
        taken.push_back(probe.allocate());
        ++n;
    }
    for (void* p : taken) probe.release(p);
    return n - 1;
}

// Fills the pool's first block exactly: the slots taken, in order.
std::vector<void*> fill_first_block(slot_pool& pool)
{
    const std::size_t first = first_block_slots(pool);
    std::vector<void*> in_first;
    for (std::size_t i = 0; i < first; ++i) in_first.push_back(pool.allocate());
    return in_first;
}

TEST(slot_pool_test, slots_are_distinct_aligned_and_hold_what_is_written)
{
    for (const std::size_t size : {std::size_t(1), std::size_t(24), std::size_t(250), std::size_t(256), std::size_t(1000)}) {
        SCOPED_TRACE(size);
        slot_pool pool(size);
        EXPECT_GE(pool.slot_bytes(), size);
        EXPECT_EQ(pool.slot_bytes() % alignof(std::max_align_t), 0u);
        std::vector<unsigned char*> slots;
        // Enough for several blocks.
        const std::size_t count = 3 * slot_pool::block_bytes / pool.slot_bytes();
        for (std::size_t i = 0; i < count; ++i) {
            auto* p = static_cast<unsigned char*>(pool.allocate());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, static_cast<int>(i & 0xff), size);
            slots.push_back(p);
        }
        EXPECT_EQ(std::set<unsigned char*>(slots.begin(), slots.end()).size(), count);
        EXPECT_EQ(pool.live_count(), count);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t b = 0; b < size; ++b) ASSERT_EQ(slots[i][b], static_cast<unsigned char>(i & 0xff));
        for (unsigned char* p : slots) pool.release(p);
        EXPECT_EQ(pool.live_count(), 0u);
    }
}

// Closing a document deletes its objects: then nothing may stay held, so that the
// memory goes back to the system as the heap's does (the next open pays again).
TEST(slot_pool_test, gives_every_block_back_once_no_slot_is_used)
{
    slot_pool pool(256);
    std::vector<void*> slots;
    for (int i = 0; i < 30000; ++i) slots.push_back(pool.allocate());
    EXPECT_GE(pool.block_count(), 3u);
    // Released in an order unlike the one they were given in.
    for (std::size_t i = 0; i < slots.size(); i += 2) pool.release(slots[i]);
    for (std::size_t i = 1; i < slots.size(); i += 2) pool.release(slots[i]);
    EXPECT_EQ(pool.block_count(), 0u);
    EXPECT_EQ(pool.live_count(), 0u);
}

TEST(slot_pool_test, gives_back_an_emptied_block_while_other_blocks_have_room)
{
    slot_pool pool(256);
    std::vector<void*> in_first = fill_first_block(pool);
    ASSERT_EQ(pool.block_count(), 1u);
    std::vector<void*> in_second;
    for (int i = 0; i < 10; ++i) in_second.push_back(pool.allocate());
    ASSERT_EQ(pool.block_count(), 2u);
    pool.release(in_first.back());
    in_first.pop_back();
    for (void* p : in_second) pool.release(p);
    EXPECT_EQ(pool.block_count(), 1u);
    // The room left in the first block is used again before any new block.
    in_first.push_back(pool.allocate());
    EXPECT_EQ(pool.block_count(), 1u);
    for (void* p : in_first) pool.release(p);
    EXPECT_EQ(pool.block_count(), 0u);
}

TEST(slot_pool_test, keeps_the_only_block_with_room_while_others_hold_slots)
{
    slot_pool pool(256);
    std::vector<void*> in_first = fill_first_block(pool);
    // One object made and deleted again and again at the edge of a full block.
    for (int round = 0; round < 3; ++round) {
        void* edge = pool.allocate();
        EXPECT_EQ(pool.block_count(), 2u);
        pool.release(edge);
        EXPECT_EQ(pool.block_count(), 2u);
    }
    for (void* p : in_first) pool.release(p);
    EXPECT_EQ(pool.block_count(), 0u);
}

// A reserve asks for huge pages only for what fills them whole, and its block is
// filled before any other.
TEST(slot_pool_test, a_reserve_makes_a_block_of_the_whole_huge_pages_the_slots_fill)
{
    struct reserve_case {
        std::size_t slot_bytes;
        std::size_t count;
        std::size_t huge_bytes;
    };
    const std::size_t huge = slot_pool::block_bytes;
    const reserve_case cases[] = {
        {256, 100, 0},                      // far less than a huge page
        {256, huge / 256 - 1, 0},           // with the block's own header, not one whole page
        {256, huge / 256 + 10, huge},       // one whole page and a little
        {256, 5 * huge / 256 / 2, 2 * huge}, // two and a half pages
        {96, 3 * huge / 96 + 1, 3 * huge},
    };
    for (const reserve_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot_bytes) + " x " + std::to_string(c.count));
        slot_pool pool(c.slot_bytes);
        // Something held before the reserve, as when a document is already open.
        void* earlier = pool.allocate();
        const std::size_t blocks_before = pool.block_count();
        pool.reserve(c.count);
        EXPECT_EQ(pool.mapped_bytes(), c.huge_bytes);
        std::vector<void*> slots;
        // The reserved block's slots (less one for its header) are all used before
        // another block is made.
        const std::size_t in_reserve = c.huge_bytes == 0 ? 0 : c.huge_bytes / c.slot_bytes - 1;
        for (std::size_t i = 0; i < in_reserve; ++i) slots.push_back(pool.allocate());
        EXPECT_EQ(pool.block_count(), blocks_before + (c.huge_bytes ? 1 : 0));
        for (std::size_t i = slots.size(); i < c.count; ++i) slots.push_back(pool.allocate());
        EXPECT_EQ(pool.live_count(), c.count + 1);
        for (void* p : slots) pool.release(p);
        pool.release(earlier);
        EXPECT_EQ(pool.block_count(), 0u);
        EXPECT_EQ(pool.mapped_bytes(), 0u);
    }
}

// How many of the system pages that hold any of `slots` are in memory.
std::size_t resident_pages_under(const std::vector<unsigned char*>& slots, std::size_t slot_bytes)
{
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::set<std::uintptr_t> pages;
    for (unsigned char* s : slots)
        for (std::uintptr_t p = reinterpret_cast<std::uintptr_t>(s) / page * page;
             p < reinterpret_cast<std::uintptr_t>(s) + slot_bytes; p += page)
            pages.insert(p);
    std::size_t resident = 0;
    for (const std::uintptr_t p : pages) {
        unsigned char in_memory = 0;
        if (::mincore(reinterpret_cast<void*>(p), static_cast<std::size_t>(page), &in_memory) == 0 && (in_memory & 1))
            ++resident;
    }
    return resident;
}

// A few objects that outlive the rest (a group model in the clipboard after its
// document is closed) keep only the pages they lie on, not their whole block; the
// block takes no more slots, keeps what they hold and goes with the last of them.
TEST(slot_pool_test, a_block_left_with_few_slots_gives_back_the_pages_they_do_not_lie_on)
{
    struct trim_case {
        const char* what;
        bool reserved;
        // Which slot outlives the others: 0 the first, 1 one in the middle, 2 the last.
        int survivor;
    };
    const trim_case cases[] = {
        {"heap block, first", false, 0}, {"heap block, middle", false, 1}, {"heap block, last", false, 2},
        {"reserved block, first", true, 0}, {"reserved block, middle", true, 1}, {"reserved block, last", true, 2},
    };
    constexpr std::size_t size = 256;
    for (const trim_case& c : cases) {
        SCOPED_TRACE(c.what);
        slot_pool pool(size);
        std::size_t count = first_block_slots(pool);
        if (c.reserved) {
            // Two huge pages' worth: all from the reserved block.
            count = 2 * slot_pool::block_bytes / size - 1;
            pool.reserve(count + 1);
        }
        std::vector<unsigned char*> slots;
        for (std::size_t i = 0; i < count; ++i) {
            slots.push_back(static_cast<unsigned char*>(pool.allocate()));
            std::memset(slots.back(), static_cast<int>(i & 0xff), size);
        }
        ASSERT_EQ(pool.block_count(), 1u);
        const std::size_t kept = c.survivor == 0 ? 0 : c.survivor == 1 ? count / 2 : count - 1;
        unsigned char* const survivor = slots[kept];
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(kept));
        ASSERT_GT(resident_pages_under(slots, size), 60u);
        for (unsigned char* p : slots) pool.release(p);
        EXPECT_EQ(pool.block_count(), 1u);
        // At most the pages at the block's two ends (with its header, and partly
        // outside it) and the survivor's one or two pages.
        EXPECT_LE(resident_pages_under(slots, size), 4u);
        for (std::size_t b = 0; b < size; ++b) ASSERT_EQ(survivor[b], static_cast<unsigned char>(kept & 0xff));
        // New slots come from elsewhere and hold what is written.
        std::vector<unsigned char*> later;
        for (int i = 0; i < 100; ++i) {
            later.push_back(static_cast<unsigned char*>(pool.allocate()));
            std::memset(later.back(), 0x5a, size);
        }
        EXPECT_EQ(pool.block_count(), 2u);
        for (unsigned char* p : later) EXPECT_EQ(p[size - 1], 0x5a);
        for (unsigned char* p : later) pool.release(p);
        pool.release(survivor);
        EXPECT_EQ(pool.block_count(), 0u);
        EXPECT_EQ(pool.mapped_bytes(), 0u);
    }
}

TEST(slot_pool_test, finds_a_class_pool_by_its_name)
{
    static slot_pool own(40);
    slot_pool::register_class_pool("slot_pool_test_class", own);
    EXPECT_EQ(slot_pool::class_pool("slot_pool_test_class"), &own);
    EXPECT_EQ(slot_pool::class_pool("slot_pool_test_clas"), nullptr);
    EXPECT_EQ(slot_pool::class_pool(""), nullptr);
}

TEST(slot_pool_test, serves_several_threads_at_once)
{
    slot_pool pool(64);
    constexpr int threads = 4;
    constexpr int per_thread = 20000;
    std::vector<std::thread> workers;
    std::vector<std::vector<void*>> kept(threads);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&pool, &kept, t] {
            std::vector<void*> mine;
            for (int i = 0; i < per_thread; ++i) {
                void* p = pool.allocate();
                std::memset(p, t, 64);
                mine.push_back(p);
                // Every third slot goes back at once.
                if (i % 3 == 0) {
                    pool.release(mine.back());
                    mine.pop_back();
                }
            }
            kept[t] = std::move(mine);
        });
    for (std::thread& w : workers) w.join();
    std::set<void*> all;
    std::size_t total = 0;
    for (int t = 0; t < threads; ++t) {
        for (void* p : kept[t]) {
            all.insert(p);
            // No other thread wrote into a slot this one holds.
            for (int b = 0; b < 64; ++b) ASSERT_EQ(static_cast<unsigned char*>(p)[b], t);
        }
        total += kept[t].size();
    }
    EXPECT_EQ(all.size(), total);
    EXPECT_EQ(pool.live_count(), total);
    for (void* p : all) pool.release(p);
    EXPECT_EQ(pool.block_count(), 0u);
}

} // namespace
} // namespace pelarn
