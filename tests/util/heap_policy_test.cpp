// The heap policy: blocks of a few megabytes come from the heap and stay with the
// process when freed, ready for the next one, while blocks above the limit still go
// straight to the system and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The heap's figures (mallinfo2) come with glibc 2.33.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#define PELARN_TEST_HEAP_FIGURES 1
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>
#endif

#include "util/heap_policy.h"
#include "util/huge_page_allocator.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Times the test's releaser ran.
int test_releases = 0;
void count_test_release() { ++test_releases; }
const bool test_releaser_registered = (register_kept_memory_releaser(&count_test_release), true);

// The end of some work asks for the release; it runs when the program goes idle, not
// before, and not while a load holds the memory for reuse.
TEST(heap_policy_test, a_requested_release_waits_for_the_idle_hook_and_for_the_holds)
{
    ASSERT_TRUE(test_releaser_registered);
    release_kept_memory();
    EXPECT_FALSE(kept_memory_release_pending());
    const int before = test_releases;
    EXPECT_FALSE(run_pending_kept_memory_release()) << "ran with nothing requested";
    EXPECT_EQ(test_releases, before);

    request_kept_memory_release();
    EXPECT_TRUE(kept_memory_release_pending());
    EXPECT_EQ(test_releases, before) << "the request released at once";
    {
        const kept_memory_hold loading;
        {
            const kept_memory_hold nested;
            EXPECT_FALSE(run_pending_kept_memory_release());
        }
        EXPECT_FALSE(run_pending_kept_memory_release());
        EXPECT_TRUE(kept_memory_release_pending());
        EXPECT_EQ(test_releases, before);
    }
    EXPECT_TRUE(run_pending_kept_memory_release());
    EXPECT_EQ(test_releases, before + 1);
    EXPECT_FALSE(kept_memory_release_pending());
    // Once per request.
    EXPECT_FALSE(run_pending_kept_memory_release());
    EXPECT_EQ(test_releases, before + 1);
}

#if defined(PELARN_TEST_HEAP_FIGURES)

constexpr std::size_t mib = std::size_t(1) << 20;

// Bytes in blocks that the heap took straight from the system.
std::size_t mapped_blocks() { return mallinfo2().hblkhd; }
// Bytes the heap holds, used or free.
std::size_t heap_size() { return mallinfo2().arena; }

TEST(heap_policy_test, the_library_applied_the_policy_at_load)
{
    if (!c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    // Applying it again succeeds, as the load did; the tests below show its effect.
    EXPECT_TRUE(apply_heap_policy());
}

TEST(heap_policy_test, a_block_of_a_few_megabytes_is_kept_for_the_next_one)
{
    if (!c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    const std::size_t bytes = 16 * mib;
    const std::size_t mapped_before = mapped_blocks();
    char* first = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, bytes);
    EXPECT_LT(mapped_blocks(), mapped_before + bytes) << "the block came straight from the system";
    const std::size_t heap_with_block = heap_size();
    std::free(first);
    // Still held: nothing above the kept amount was given back.
    EXPECT_GE(heap_size(), heap_with_block);
    EXPECT_GE(mallinfo2().fordblks, bytes);

    // The next block of that size takes the freed memory instead of growing the heap.
    char* second = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(second, nullptr);
    EXPECT_LE(heap_size(), heap_with_block);
    std::free(second);
}

TEST(heap_policy_test, blocks_above_the_limit_go_to_the_system_and_back)
{
    if (!c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    const std::size_t bytes = program_heap_limits.largest_heap_block + 8 * mib;
    // A request is served from free memory at the top of the heap before the system is
    // asked, and the policy keeps freed memory there: give back what earlier tests left,
    // so only the size decides where the block comes from.
    malloc_trim(0);
    const std::size_t mapped_before = mapped_blocks();
    char* block = static_cast<char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    block[0] = block[bytes - 1] = 1;
    EXPECT_GE(mapped_blocks(), mapped_before + bytes);
    std::free(block);
    EXPECT_EQ(mapped_blocks(), mapped_before);
}

// The end of some work frees more than the heap keeps free: until the program goes
// idle the heap keeps it all for the next work, then all of it goes back.
TEST(heap_policy_test, what_is_freed_after_a_release_is_asked_for_is_kept_until_the_release)
{
    if (!c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    release_kept_memory();
    // Blocks the heap keeps, more of them than it keeps free; never written, so they
    // cost no memory.
    const std::size_t block = program_heap_limits.largest_heap_block / 2;
    const std::size_t count = (program_heap_limits.kept_free + 2 * block) / block;
    // Reserved first: no other block lies between them, to keep them from merging
    // into the free top.
    std::vector<void*> blocks;
    blocks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(std::malloc(block));
        ASSERT_NE(blocks.back(), nullptr);
    }
    request_kept_memory_release();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    // Free at the heap's top, where the heap hands memory back.
    EXPECT_GT(mallinfo2().keepcost, program_heap_limits.kept_free) << "handed back at the free";
    EXPECT_TRUE(run_pending_kept_memory_release());
    EXPECT_LT(mallinfo2().keepcost, block);

    // Without a request the heap keeps no more than its limit.
    blocks.clear();
    for (std::size_t i = 0; i < count; ++i) blocks.push_back(std::malloc(block));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
    EXPECT_LE(mallinfo2().keepcost, program_heap_limits.kept_free);
}

// Bytes of the process's memory that are in memory.
std::size_t resident_bytes()
{
    std::size_t resident = 0;
    for (const memory_mapping& m : memory_mappings()) resident += m.resident_bytes;
    return resident;
}

// Bytes of the process's memory from `begin` to `end` that are advised for huge
// pages, from the system's map of the process.
std::size_t huge_page_advised_bytes_in(std::uintptr_t begin, std::uintptr_t end)
{
    std::size_t advised = 0;
    for (const memory_mapping& m : memory_mappings()) {
        if (!m.has_flag("hg")) continue;
        const std::uintptr_t from = std::max(m.begin, begin);
        const std::uintptr_t to = std::min(m.end, end);
        if (from < to) advised += to - from;
    }
    return advised;
}

TEST(heap_policy_test, readying_the_heap_for_growth_holds_nothing_and_advises_huge_pages_where_it_grows)
{
    if (!c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    malloc_trim(0);
    // Read first: reading the process's map takes heap blocks of its own.
    const std::size_t resident_before = resident_bytes();
    const std::size_t used_before = mallinfo2().uordblks;
    const std::size_t bytes = 48 * mib;
    prepare_heap_growth(bytes);
    // The heap's free top, read before anything takes a block: reading the process's
    // map below cuts its blocks from the start of that top when no freed block fits.
    const auto top_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::size_t top = mallinfo2().keepcost;
    // Nothing in use, and nothing of the readied stretch in memory: the system gives
    // its pages only when they are written.
    EXPECT_EQ(mallinfo2().uordblks, used_before);
    EXPECT_LT(resident_bytes(), resident_before + bytes / 8);
    // The readied stretch is the heap's free top, where it grows next (the free top of
    // this thread's heap ends at the break): all of it but the huge page cut at its
    // start is advised, also where the heap's block headers would lie had it grown
    // block by block (a huge page with a small page written in it before the advice
    // is filled with small pages). Where the next small block goes is the heap's
    // choice: a hole that earlier work left below a live block fits it better.
    EXPECT_GE(top, bytes);
    EXPECT_GE(huge_page_advised_bytes_in(top_end - top, top_end), bytes - huge_page_allocator<char>::huge_page);
}

// The heap's settings hold for every thread at once: readying the heap for one
// reader's blocks must change none of them, or another thread growing its heap
// meanwhile would be padded by the reader's hundreds of megabytes.
std::atomic<int> heap_settings_changed{0};

TEST(heap_policy_test, readying_the_heap_for_growth_changes_no_setting_other_threads_share)
{
    // A free top that already holds the stretch grows nothing: given back first.
    malloc_trim(0);
    const int before = heap_settings_changed.load();
    prepare_heap_growth(48 * mib);
    EXPECT_EQ(heap_settings_changed.load(), before);
    // The count sees the settings the program makes.
    release_kept_memory();
    EXPECT_GT(heap_settings_changed.load(), before);
}

#endif

} // namespace
} // namespace pelarn::test

#if defined(PELARN_TEST_HEAP_FIGURES)
// Stands in for the C library's mallopt in this test program, counting each call for
// the test above and passing it on.
extern "C" int mallopt(int param, int value) noexcept
{
    static const auto c_library = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "mallopt"));
    ++pelarn::test::heap_settings_changed;
    return c_library ? c_library(param, value) : 0;
}
#endif
