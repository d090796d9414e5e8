/*
 * Checks the uv value type: its constants, its wrapping into the range from 0 up to but not
 * including 1, its operators and its index access. Most comparisons are exact, which works because
 * the chosen inputs give exact float results.
 */
#include <gtest/gtest.h>

#include "core/uv.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

TEST(uv, defaults_to_zero_and_names_the_axes)
{
    EXPECT_EQ(uv(), uv(0, 0));
    EXPECT_EQ(uv::zero(), uv(0, 0));
    EXPECT_EQ(uv::u_dir(), uv(1, 0));
    EXPECT_EQ(uv::v_dir(), uv(0, 1));
}

struct wrap_case {
    uv in;
    uv expected;
};
void PrintTo(const wrap_case& c, std::ostream* os) { *os << "uv(" << c.in.u << ", " << c.in.v << ")"; }

class uv_normalize : public ::testing::TestWithParam<wrap_case> {};

TEST_P(uv_normalize, wraps_each_coordinate_into_0_to_1_by_its_fraction)
{
    uv t = GetParam().in;
    EXPECT_EQ(t.get_normalized(), GetParam().expected);
    t.normalize();
    EXPECT_EQ(t, GetParam().expected);
}

// The fraction counts up from the next lower whole number: -0.25 lies 0.75 above -1, and whole
// numbers of either sign give 0.
INSTANTIATE_TEST_SUITE_P(cases, uv_normalize, ::testing::Values(
    wrap_case{uv(1.25f, -0.25f), uv(0.25f, 0.75f)},
    wrap_case{uv(1.0f, 0.0f), uv(0.0f, 0.0f)},
    wrap_case{uv(-3.0f, 2.5f), uv(0.0f, 0.5f)},
    wrap_case{uv(0.5f, 0.999f), uv(0.5f, 0.999f)},
    // The fraction of a tiny negative rounds to 1 in float; it wraps on to 0 so the
    // result stays below 1.
    wrap_case{uv(-1e-9f, 0.5f), uv(0.0f, 0.5f)}));

TEST(uv, arithmetic_is_component_wise)
{
    const uv a(1, 2), b(4, 8);
    EXPECT_EQ(a + b, uv(5, 10));
    EXPECT_EQ(b - a, uv(3, 6));
    EXPECT_EQ(-a, uv(-1, -2));
    EXPECT_EQ(+a, a);
    // Between two uv values * works per component, 1 * 4 and 2 * 8, whereas * between two vectors
    // is their dot product.
    EXPECT_EQ(a * b, uv(4, 16));
    EXPECT_EQ(b / a, uv(4, 4));
    EXPECT_EQ(a * 3.0f, uv(3, 6));
    EXPECT_EQ(3.0f * a, uv(3, 6));
    EXPECT_EQ(b / 4.0f, uv(1, 2));
    EXPECT_FLOAT_EQ(dot_product(a, b), 20.0f);
    EXPECT_NE(a, uv(1, 2.0001f));
}

TEST(uv, indexing_reads_and_writes_u_v)
{
    uv t(1, 2);
    EXPECT_EQ(t[0], 1.0f);
    EXPECT_EQ(t[1], 2.0f);
    t[0] = 5;
    t.set(t[0], 6);
    EXPECT_EQ(t, uv(5, 6));
}

} // namespace
} // namespace pelarn
