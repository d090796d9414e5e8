// The five selection region kinds, from corner cases of their borders to window
// points at the ends of the int range, which far projections are clamped to.
#include <limits>

#include <gtest/gtest.h>

#include "models/view/belt_region.h"
#include "models/view/circle_region.h"
#include "models/view/group_region.h"
#include "models/view/lasso_region.h"
#include "models/view/rect_region.h"

namespace pelarn {
namespace {

constexpr int int_max = std::numeric_limits<int>::max();
constexpr int int_min = std::numeric_limits<int>::min();

struct region_case {
    screen_point q;
    bool inside;
};

void expect_cases(const selection_region& r, std::initializer_list<region_case> cases)
{
    for (const region_case& c : cases) EXPECT_EQ(r.contains(c.q), c.inside) << c.q.x << ',' << c.q.y;
}

TEST(selection_region_test, a_rectangle_holds_both_corners)
{
    expect_cases(rect_region({10, 10}, {10, 10}), {{{10, 10}, true}, {{11, 10}, false}, {{10, 9}, false}});
    expect_cases(rect_region({20, 5}, {10, 15}),
                 {{{10, 5}, true}, {{20, 15}, true}, {{15, 10}, true}, {{21, 10}, false}, {{15, 16}, false}});
    // Spanning the whole int range holds its ends without overflowing.
    expect_cases(rect_region({int_min, int_min}, {int_max, int_max}),
                 {{{int_min, int_max}, true}, {{0, 0}, true}, {{int_max, int_min}, true}});
}

TEST(selection_region_test, a_circle_leaves_its_border_out)
{
    expect_cases(circle_region({0, 0}, 5),
                 {{{3, 3}, true}, {{0, 4}, true}, {{0, 5}, false}, {{3, 4}, false}, {{-4, 0}, true}});
    expect_cases(circle_region(0, 0, 0), {{{0, 0}, false}});
    // Squared distances of clamped far points exceed 64 bits; none wraps into the circle.
    expect_cases(circle_region(0, 0, 100), {{{int_max, int_max}, false}, {{int_min, 0}, false}});
    expect_cases(circle_region(int_max, int_min, 10), {{{int_max - 3, int_min + 4}, true}, {{0, 0}, false}});
}

TEST(selection_region_test, a_belt_is_cut_square_at_its_ends)
{
    expect_cases(belt_region({0, 0}, {10, 0}, 4), {{{0, 0}, true},
                                                   {{10, 2}, true},
                                                   {{5, -2}, true},
                                                   {{11, 0}, false},
                                                   {{-1, 0}, false},
                                                   {{5, 3}, false}});
    expect_cases(belt_region({3, 3}, {3, 3}, 100), {{{3, 3}, false}, {{4, 3}, false}});
}

TEST(selection_region_test, a_lasso_holds_what_it_winds_around)
{
    lasso_region two;
    two.outline = {{0, 0}, {10, 10}};
    EXPECT_FALSE(two.contains({5, 5}));

    lasso_region square;
    square.outline = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    expect_cases(square, {{{5, 5}, true}, {{15, 5}, false}, {{0, 0}, false}, {{5, 0}, true}});
    lasso_region reversed;
    reversed.outline = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    expect_cases(reversed, {{{5, 5}, true}, {{15, 5}, false}, {{5, 0}, false}});

    // A bow tie winds once each way around its two halves: both are inside.
    lasso_region bow_tie;
    bow_tie.outline = {{0, 0}, {20, 10}, {20, 0}, {0, 10}};
    expect_cases(bow_tie, {{{3, 5}, true}, {{17, 5}, true}, {{10, 8}, false}, {{10, 2}, false}});
    EXPECT_FALSE(square.contains({int_max, int_max}));
}

TEST(selection_region_test, a_group_is_the_union_of_its_parts)
{
    group_region empty;
    EXPECT_FALSE(empty.contains({0, 0}));
    group_region trace;
    trace.add(new circle_region(0, 0, 3));
    trace.add(new circle_region(20, 0, 3));
    trace.add(new belt_region({0, 0}, {20, 0}, 6));
    expect_cases(trace, {{{-2, 0}, true}, {{22, 0}, true}, {{10, 3}, true}, {{10, 4}, false}, {{-3, 0}, false}});
}

} // namespace
} // namespace pelarn
