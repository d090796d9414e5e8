// The interpreter's arenas come from blocks of one huge page: arenas of a size that
// divides a huge page share a block, a freed arena is the next one given out, a block
// goes back to the system with its last arena, and any other size or mapping is an
// ordinary mapping as before.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "python/huge_page_arenas.h"
#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using py::huge_page_arenas;

constexpr std::size_t mib = std::size_t(1) << 20;

std::uintptr_t block_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p) / (2 * mib) * (2 * mib); }

bool is_mapped(const void* p) { return !mapping_holding(p).header.empty(); }

TEST(huge_page_arenas_test, arenas_share_huge_page_blocks_until_the_last_one_goes)
{
    huge_page_arenas arenas;
    void* a = arenas.allocate(mib);
    void* b = arenas.allocate(mib);
    void* c = arenas.allocate(mib);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % (2 * mib), 0u);
    EXPECT_EQ(block_of(b), block_of(a));
    EXPECT_NE(b, a);
    EXPECT_NE(block_of(c), block_of(a));
    EXPECT_EQ(arenas.block_count(), 2u);
    for (void* arena : {a, b, c}) std::memset(arena, 1, mib);  // every byte usable
    EXPECT_TRUE(mapping_holding(a).has_flag("hg"));

    // The free arenas of blocks in use go first: a's and the one beside c.
    arenas.release(a, mib);
    void* d = arenas.allocate(mib);
    void* e = arenas.allocate(mib);
    EXPECT_EQ(arenas.block_count(), 2u);
    EXPECT_TRUE((d == a && block_of(e) == block_of(c)) || (e == a && block_of(d) == block_of(c)));
    EXPECT_NE(d, c);
    EXPECT_NE(e, c);
    arenas.release(a, mib);
    arenas.release(b, mib);
    EXPECT_EQ(arenas.block_count(), 1u);
    EXPECT_FALSE(is_mapped(a));
    arenas.release(c, mib);
    arenas.release(block_of(d) == block_of(c) ? d : e, mib);
    EXPECT_EQ(arenas.block_count(), 0u);
    EXPECT_FALSE(is_mapped(c));
}

TEST(huge_page_arenas_test, smaller_arenas_fill_a_block_and_other_sizes_are_ordinary_mappings)
{
    huge_page_arenas arenas;
    constexpr std::size_t quarter = mib / 4;
    void* small[9];
    for (void*& p : small) p = arenas.allocate(quarter);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(block_of(small[k]), block_of(small[0])) << k;
    EXPECT_NE(block_of(small[8]), block_of(small[0]));
    EXPECT_EQ(arenas.block_count(), 2u);
    for (void* p : small) arenas.release(p, quarter);
    EXPECT_EQ(arenas.block_count(), 0u);

    for (const std::size_t bytes : {3 * mib, 3 * quarter}) {
        void* p = arenas.allocate(bytes);
        ASSERT_NE(p, nullptr) << bytes;
        std::memset(p, 1, bytes);
        EXPECT_EQ(arenas.block_count(), 0u) << bytes;
        arenas.release(p, bytes);
        EXPECT_FALSE(is_mapped(p)) << bytes;
    }
}

TEST(huge_page_arenas_test, a_mapping_made_elsewhere_is_unmapped)
{
    huge_page_arenas arenas;
    void* other = ::mmap(nullptr, mib, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(other, MAP_FAILED);
    arenas.release(other, mib);
    EXPECT_FALSE(is_mapped(other));
}

class huge_page_arenas_script_test : public script_test {};

TEST_F(huge_page_arenas_script_test, script_values_live_on_blocks_that_ask_for_huge_pages)
{
    const script_result r = run("import pelarn_api as P\n"
                                "values = [P.vertex() for i in range(1000)]\n"
                                "print(id(values[500]))\n");
    ASSERT_FALSE(r.out.empty()) << r.err;
    const auto address = static_cast<std::uintptr_t>(std::stoull(r.out));
    EXPECT_TRUE(mapping_holding(reinterpret_cast<const void*>(address)).has_flag("hg"));
}

} // namespace
} // namespace pelarn::test
