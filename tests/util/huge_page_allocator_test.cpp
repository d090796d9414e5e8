// The huge-page allocator: large arrays start on 2 MiB boundaries, small ones keep
// their type's alignment, and a vector over it holds its values like any other.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/huge_page_allocator.h"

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

TEST(huge_page_allocator_test, a_request_too_large_to_count_throws)
{
    huge_page_allocator<wide_record> allocator;
    EXPECT_THROW(allocator.allocate(static_cast<std::size_t>(-1) / 2), std::bad_array_new_length);
}

} // namespace
} // namespace pelarn::test
