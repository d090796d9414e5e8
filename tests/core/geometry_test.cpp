/*
 * Checks the 2D pixel and 3D segment geometry functions, mostly through tables: a case struct
 * holds inputs and expected results, and the TEST_P body runs once for each row. Output variables
 * often start at values such as -99 or -7, so a result that was not written cannot pass for a
 * right one, and one that must stay untouched can be recognised. The plain tests cover what does
 * not fit a table: degenerate shapes, the limits of int, and floats that are no valid pixel.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/geometry.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

// One pair of segments, p1-p2 and q1-q2. The fields at and t count only when crosses is true; rows
// without a crossing fill them with placeholders.
struct crossing_case {
    const char* what;
    screen_point p1, p2, q1, q2;
    bool crosses;
    screen_point at;
    float t;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing row would be shown as raw bytes.
void PrintTo(const crossing_case& c, std::ostream* os) { *os << c.what; }

class intersect_segments : public ::testing::TestWithParam<crossing_case> {};

TEST_P(intersect_segments, finds_the_crossing_and_its_parameter)
{
    const crossing_case& c = GetParam();
    screen_point at(-99, -99);
    float t = -99;
    EXPECT_EQ(intersect_segments_2d(c.p1, c.p2, c.q1, c.q2, at, t), c.crosses);
    if (c.crosses) {
        EXPECT_EQ(at, c.at);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

// t is the fraction along p1-p2: in "off centre" the crossing at x = 2 of 8 gives 0.25. The point
// is cut toward zero, not rounded down, so (5, 2.5) becomes (5, 2) and (-5, -2.5) becomes (-5,
// -2). Touching ends count as a crossing, while collinear segments do not, even when they overlap.
INSTANTIATE_TEST_SUITE_P(table, intersect_segments, ::testing::Values(
    crossing_case{"diagonals", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}, 0.5f},
    crossing_case{"touching ends", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true, {10, 0}, 1.0f},
    crossing_case{"truncated crossing", {0, 0}, {10, 5}, {0, 5}, {10, 0}, true, {5, 2}, 0.5f},
    crossing_case{"truncated toward zero", {0, 0}, {-10, -5}, {0, -5}, {-10, 0}, true, {-5, -2}, 0.5f},
    crossing_case{"off centre", {0, 0}, {8, 0}, {2, -4}, {2, 4}, true, {2, 0}, 0.25f},
    crossing_case{"lines cross beyond the ends", {0, 0}, {4, 0}, {6, -1}, {6, 1}, false, {}, 0},
    crossing_case{"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}, 0},
    crossing_case{"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}, 0}));

TEST(geometry, distance_2d)
{
    EXPECT_FLOAT_EQ(distance_2d({0, 0}, {3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(distance_2d({-1, 2}, {-1, 2}), 0.0f);
}

// along is a length measured from s1, not a fraction like the t of crossing_case.
struct segment_2d_case {
    screen_point s1, s2, p;
    float distance;
    float along;
};
void PrintTo(const segment_2d_case& c, std::ostream* os)
{
    *os << "(" << c.s1.x << ", " << c.s1.y << ")-(" << c.s2.x << ", " << c.s2.y << ") to (" << c.p.x << ", "
        << c.p.y << ")";
}

class distance_to_segment_2d_test : public ::testing::TestWithParam<segment_2d_case> {};

TEST_P(distance_to_segment_2d_test, nearest_point_of_the_segment)
{
    const segment_2d_case& c = GetParam();
    float along = -99;
    EXPECT_FLOAT_EQ(distance_to_segment_2d(c.s1, c.s2, c.p, &along), c.distance);
    EXPECT_FLOAT_EQ(along, c.along);
    // The along pointer may be left out, and the distance must not depend on it.
    EXPECT_FLOAT_EQ(distance_to_segment_2d(c.s1, c.s2, c.p), c.distance);
}

// Beyond an end the nearest point is that end: (14, 3) is measured to (10, 0), giving sqrt(16 + 9)
// = 5 with along 10. In the slanted row (5, 6) lies on the line, 3 across and 4 up from (2, 2), so
// along is 5.
INSTANTIATE_TEST_SUITE_P(table, distance_to_segment_2d_test, ::testing::Values(
    segment_2d_case{{0, 0}, {10, 0}, {5, 3}, 3, 5},
    segment_2d_case{{0, 0}, {10, 0}, {5, -3}, 3, 5},
    segment_2d_case{{0, 0}, {10, 0}, {-4, 3}, 5, 0},
    segment_2d_case{{0, 0}, {10, 0}, {14, 3}, 5, 10},
    segment_2d_case{{0, 0}, {6, 8}, {8, -6}, 10, 0},
    segment_2d_case{{2, 2}, {8, 10}, {5, 6}, 0, 5},
    // A segment of equal ends is its one point.
    segment_2d_case{{2, 2}, {2, 2}, {5, 6}, 5, 0}));

struct segment_case {
    vector s1, s2, p;
    float distance;
    float along;
};
void PrintTo(const segment_case& c, std::ostream* os) { *os << "(" << c.s1 << ")-(" << c.s2 << ") to (" << c.p << ")"; }

class distance_to_segment_test : public ::testing::TestWithParam<segment_case> {};

TEST_P(distance_to_segment_test, nearest_point_of_the_segment)
{
    const segment_case& c = GetParam();
    float along = -99;
    EXPECT_NEAR(distance_to_segment(c.s1, c.s2, c.p, &along), c.distance, 1e-5f);
    EXPECT_NEAR(along, c.along, 1e-5f);
    EXPECT_NEAR(distance_to_segment(c.s1, c.s2, c.p), c.distance, 1e-5f);
}

// In the first row the point projects to x = 4, and the offset (3, 4) across the segment gives
// distance 5.
INSTANTIATE_TEST_SUITE_P(table, distance_to_segment_test, ::testing::Values(
    segment_case{vector(0, 0, 0), vector(10, 0, 0), vector(4, 3, 4), 5, 4},
    segment_case{vector(0, 0, 0), vector(10, 0, 0), vector(-3, 4, 0), 5, 0},
    segment_case{vector(0, 0, 0), vector(10, 0, 0), vector(13, 0, 4), 5, 10},
    segment_case{vector(1, 1, 1), vector(1, 1, 7), vector(1, 4, 5), 3, 4}));

// Unlike the 2D function, which writes 0 for equal ends, this one returns the distance to the
// point but does not touch along. Callers must give along a value beforehand.
TEST(geometry, distance_to_segment_of_equal_ends_leaves_along_unwritten)
{
    float along = -7;
    EXPECT_FLOAT_EQ(distance_to_segment(vector(1, 2, 3), vector(1, 2, 3), vector(1, 5, 7), &along), 5.0f);
    EXPECT_EQ(along, -7.0f);
}

// u and v place p as a + u(b - a) + v(c - a). It is inside when neither is negative and their sum
// is at most 1: (5, 5) gives 0.5 + 0.5 and is in, (6, 6) gives 1.2 and is out.
struct triangle_case {
    screen_point a, b, c, p;
    bool inside;
    float u, v;
};
void PrintTo(const triangle_case& c, std::ostream* os) { *os << "(" << c.p.x << ", " << c.p.y << ")"; }

class in_triangle : public ::testing::TestWithParam<triangle_case> {};

TEST_P(in_triangle, border_counts_as_inside)
{
    const triangle_case& c = GetParam();
    float u = -99, v = -99;
    EXPECT_EQ(is_in_triangle_2d(c.a, c.b, c.c, c.p, &u, &v), c.inside);
    // Both are checked for outside points too, since they are written whenever the triangle has an
    // area.
    EXPECT_FLOAT_EQ(u, c.u);
    EXPECT_FLOAT_EQ(v, c.v);
    EXPECT_EQ(is_in_triangle_2d(c.a, c.b, c.c, c.p), c.inside);
}

INSTANTIATE_TEST_SUITE_P(table, in_triangle, ::testing::Values(
    triangle_case{{0, 0}, {10, 0}, {0, 10}, {0, 0}, true, 0, 0},
    triangle_case{{0, 0}, {10, 0}, {0, 10}, {5, 5}, true, 0.5f, 0.5f},
    triangle_case{{0, 0}, {10, 0}, {0, 10}, {6, 6}, false, 0.6f, 0.6f},
    triangle_case{{0, 0}, {10, 0}, {0, 10}, {10, 0}, true, 1, 0},
    triangle_case{{0, 0}, {10, 0}, {0, 10}, {-1, 0}, false, -0.1f, 0},
    triangle_case{{0, 0}, {10, 0}, {0, 10}, {2, -1}, false, 0.2f, -0.1f},
    // Clockwise corners work alike.
    triangle_case{{0, 0}, {0, 10}, {10, 0}, {2, 3}, true, 0.3f, 0.2f}));

TEST(geometry, degenerate_triangle_contains_nothing_and_leaves_u_v)
{
    float u = -7, v = -7;
    EXPECT_FALSE(is_in_triangle_2d({0, 0}, {5, 5}, {10, 10}, {5, 5}, &u, &v));
    EXPECT_EQ(u, -7.0f);
    EXPECT_EQ(v, -7.0f);
}

TEST(geometry, window_points_at_the_ends_of_the_int_range_do_not_overflow)
{
    const int hi = std::numeric_limits<int>::max(), lo = std::numeric_limits<int>::min();
    // The difference is 2^32 - 1, which does not fit an int, so coordinates must be widened before
    // they are subtracted.
    EXPECT_FLOAT_EQ(distance_2d(screen_point(lo, 0), screen_point(hi, 0)), 4294967295.0f);
    EXPECT_FALSE(is_within_distance_2d(screen_point(lo, lo), screen_point(hi, hi), 1000));
    // Offsets of 3 and 4 make exactly 5, so the limit itself counts as within.
    EXPECT_TRUE(is_within_distance_2d(screen_point(hi, lo), screen_point(hi - 3, lo + 4), 5));
    float u = 0, v = 0;
    EXPECT_TRUE(is_in_triangle_2d(screen_point(lo, lo), screen_point(hi, lo), screen_point(lo, hi), screen_point(0, 0),
                                  &u, &v));
    // The exact value is 2^31 / (2^32 - 1), a hair over one half, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(u, 0.5f, 1e-6);
    EXPECT_FALSE(is_in_triangle_2d(screen_point(lo, lo), screen_point(hi, lo), screen_point(lo, hi),
                                   screen_point(hi, hi)));
    screen_point at;
    float t = 0;
    EXPECT_TRUE(intersect_segments_2d(screen_point(lo, 0), screen_point(hi, 0), screen_point(0, lo),
                                      screen_point(0, hi), at, t));
    EXPECT_NEAR(t, 0.5f, 1e-6);
}

TEST(geometry, projected_positions_are_truncated_clamped_or_refused)
{
    screen_point p(5, 5);
    ASSERT_TRUE(to_screen_point(-0.9f, 2.9f, p));
    EXPECT_EQ(p, screen_point(0, 2));
    // 3e9 lies beyond the int range, where a plain cast would be undefined behaviour, so finite
    // values are clamped to the nearest limit.
    ASSERT_TRUE(to_screen_point(3e9f, -3e9f, p));
    EXPECT_EQ(p, screen_point(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
    EXPECT_FALSE(to_screen_point(std::numeric_limits<float>::quiet_NaN(), 0.0f, p));
    EXPECT_FALSE(to_screen_point(0.0f, -std::numeric_limits<float>::infinity(), p));
    // The refused calls left p as the clamped call had set it.
    EXPECT_EQ(p, screen_point(std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
}

TEST(geometry, a_segment_is_near_within_its_range_and_never_when_its_ends_share_a_pixel)
{
    float fraction = -1;
    EXPECT_TRUE(is_near_segment_2d(screen_point(0, 0), screen_point(10, 0), screen_point(5, 2), 2, &fraction));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    // The nearest point is the end (10, 0), exactly 2 away: the range is inclusive and fraction
    // stops at 1.
    EXPECT_TRUE(is_near_segment_2d(screen_point(0, 0), screen_point(10, 0), screen_point(12, 0), 2, &fraction));
    EXPECT_FLOAT_EQ(fraction, 1.0f);
    EXPECT_FALSE(is_near_segment_2d(screen_point(0, 0), screen_point(10, 0), screen_point(5, 3), 2));
    // The point lies on the segment's only pixel, yet the answer is no, whereas
    // distance_to_segment_2d treats equal ends as a point.
    EXPECT_FALSE(is_near_segment_2d(screen_point(4, 4), screen_point(4, 4), screen_point(4, 4), 5));
}

} // namespace
} // namespace pelarn
