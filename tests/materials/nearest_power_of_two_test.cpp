/*
 * Checks rounding to a power of two on both sides of the midpoint, and the refusal of sizes below
 * 1.
 */
#include "materials/nearest_power_of_two.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

TEST(nearest_power_of_two, rounds_to_the_nearer_power_and_ties_to_the_smaller)
{
    // 3 and 384 lie exactly midway and go down to 2 and 256, while 385 is one past the midpoint
    // and goes up to 512.
    const std::vector<std::pair<int, int>> cases = {{1, 1},   {2, 2},     {3, 2},     {5, 4},
                                                    {6, 4},   {7, 8},     {200, 256}, {300, 256},
                                                    {384, 256}, {385, 512}, {(1 << 30) + 7, 1 << 30}};
    for (const auto& [a, expected] : cases) EXPECT_EQ(nearest_power_of_two(a), expected) << "a = " << a;
}

TEST(nearest_power_of_two, refuses_sizes_below_1)
{
    // Zero is refused with the same message as a negative size.
    EXPECT_THROW_MESSAGE(nearest_power_of_two(0), std::logic_error, "negative texture size");
    EXPECT_THROW_MESSAGE(nearest_power_of_two(-4), std::logic_error, "negative texture size");
}

} // namespace
} // namespace pelarn::test
