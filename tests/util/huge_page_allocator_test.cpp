// The huge-page allocator: large arrays start on 2 MiB boundaries, small ones keep
// their type's alignment, and a vector over it holds its values like any other. The
// advice on memory from elsewhere covers exactly the whole huge pages inside it. The
// returned allocator's large arrays leave the process when freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "util/huge_page_allocator.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

struct alignas(64) wide_record {
    float values[16];
};

std::uintptr_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(huge_page_allocator_test, arrays_of_two_mebibytes_or_more_start_on_a_huge_page)
{
    huge_page_allocator<wide_record> allocator;
    const std::size_t counts[] = {(std::size_t(2) << 20) / sizeof(wide_record),
                                  (std::size_t(5) << 20) / sizeof(wide_record) + 3};
    for (const std::size_t n : counts) {
        wide_record* p = allocator.allocate(n);
        EXPECT_EQ(address_of(p) % huge_page_allocator<wide_record>::huge_page, 0u) << n;
        // Every byte asked for is usable.
        p[n - 1].values[15] = 1.0f;
        allocator.deallocate(p, n);
    }
}

TEST(huge_page_allocator_test, small_arrays_keep_their_type_alignment)
{
    huge_page_allocator<wide_record> wide;
    huge_page_allocator<char> narrow;
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1000)}) {
        wide_record* w = wide.allocate(n);
        char* c = narrow.allocate(n);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(address_of(w) % alignof(wide_record), 0u) << n;
        wide.deallocate(w, n);
        narrow.deallocate(c, n);
    }
}

TEST(huge_page_allocator_test, a_vector_over_it_grows_and_keeps_its_values)
{
    std::vector<std::uint32_t, huge_page_allocator<std::uint32_t>> v;
    for (std::uint32_t i = 0; i < 1u << 20; ++i) // 4 MiB: crosses into huge pages
        v.push_back(i * 7u);
    v.shrink_to_fit();
    ASSERT_EQ(v.size(), 1u << 20);
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < v.size(); ++i)
        wrong += v[i] != i * 7u ? 1u : 0u;
    EXPECT_EQ(wrong, 0u);
}

// True when the mapping holding `address` is advised for huge pages.
bool huge_pages_advised_at(std::uintptr_t address)
{
    return mapping_holding(reinterpret_cast<const void*>(address)).has_flag("hg");
}

TEST(huge_page_allocator_test, advice_on_an_ordinary_block_covers_its_whole_huge_pages_and_keeps_its_values)
{
    const std::size_t page = huge_page_allocator<char>::huge_page;
    const std::size_t block_bytes = 7 * page;
#if defined(__linux__)
    // A mapping of its own, so that no advice given earlier in the process to the heap
    // shows here.
    void* const mapped = mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* const block = static_cast<std::uint32_t*>(mapped);
#else
    std::vector<std::uint32_t> storage(block_bytes / sizeof(std::uint32_t));
    std::uint32_t* const block = storage.data();
#endif
    const std::size_t count = block_bytes / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) block[i] = static_cast<std::uint32_t>(i * 3u);
    // From a little before a huge page boundary to a little past the fourth one after
    // it: the advice must leave out the partial pages at both ends.
    const std::uintptr_t first_whole = (address_of(block) + page + 64 + page - 1) / page * page;
    advise_huge_pages(reinterpret_cast<char*>(first_whole - 64), 4 * page + 128);
    std::uint32_t wrong = 0;
    for (std::size_t i = 0; i < count; ++i) wrong += block[i] != static_cast<std::uint32_t>(i * 3u) ? 1u : 0u;
    EXPECT_EQ(wrong, 0u);
#if defined(__linux__)
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
        EXPECT_TRUE(huge_pages_advised_at(first_whole));
        EXPECT_TRUE(huge_pages_advised_at(first_whole + 4 * page - 1));
        EXPECT_FALSE(huge_pages_advised_at(first_whole - 1));
        EXPECT_FALSE(huge_pages_advised_at(first_whole + 4 * page));
    }
    munmap(mapped, block_bytes);
#endif
}

TEST(huge_page_allocator_test, a_request_too_large_to_count_throws)
{
    huge_page_allocator<wide_record> allocator;
    EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / 2), std::bad_array_new_length);
}

#if defined(__linux__)
// Whether the page holding `p` is mapped: mincore fails with ENOMEM where it is not.
bool page_mapped(const void* p)
{
    const std::uintptr_t page = 4096;
    unsigned char resident = 0;
    return mincore(reinterpret_cast<void*>(address_of(p) / page * page), page, &resident) == 0;
}
#endif

// A large array goes back to the system when freed, where the heap would keep it
// resident; a small one is an ordinary heap block. Both hold their values.
TEST(huge_page_allocator_test, a_returned_array_of_two_mebibytes_or_more_is_unmapped_when_freed)
{
    const std::size_t counts[] = {0, 1, 1000, (std::size_t(2) << 20) / sizeof(std::uint32_t),
                                  (std::size_t(24) << 20) / sizeof(std::uint32_t) + 5};
    for (const std::size_t n : counts) {
        [[maybe_unused]] const std::size_t bytes = n * sizeof(std::uint32_t);
        [[maybe_unused]] const std::uint32_t* last = nullptr;
        {
            std::vector<std::uint32_t, returned_allocator<std::uint32_t>> v(n);
            for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(i * 3u);
            for (std::size_t i = 0; i < n; i += 4099) ASSERT_EQ(v[i], i * 3u) << n;
            if (n > 0) {
                EXPECT_EQ(v[n - 1], (n - 1) * 3u);
                last = &v[n - 1];
            }
        }
#if defined(__linux__)
        if (bytes >= returned_allocator<std::uint32_t>::huge_page) {
            EXPECT_FALSE(page_mapped(last)) << n;
        }
#endif
    }
    returned_allocator<std::uint32_t> allocator;
    EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / 2), std::bad_array_new_length);
}

} // namespace
} // namespace pelarn::test
