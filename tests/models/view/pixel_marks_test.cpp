// Marks on a window's pixels asked about box by box: inside the window, outside it, and
// where stencil bounds rose.
#include "models/view/pixel_marks.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

TEST(pixel_marks_test, a_box_holds_a_mark_exactly_when_one_of_its_pixels_is_marked)
{
    pixel_marks marks;
    marks.start(20, 10);
    EXPECT_FALSE(marks.any());
    marks.mark(5, 4);
    marks.mark(12, 7);
    // Outside the window: a box of window positions may reach past its edges.
    marks.mark(-3, 2);
    marks.mark(25, 12);
    EXPECT_TRUE(marks.any());
    struct box_case {
        int x0, y0, x1, y1;
        bool holds;
    };
    const box_case cases[] = {
        {5, 4, 5, 4, true},      // the pixel alone
        {0, 0, 4, 9, false},     // left of it
        {6, 0, 11, 9, false},    // between the two inside
        {0, 5, 19, 6, false},    // between their rows
        {4, 3, 13, 8, true},     // around both
        {12, 7, 30, 30, true},   // past the window's corner
        {13, 8, 24, 30, false},  // past the corner, short of the mark outside
        {13, 8, 25, 12, true},   // up to it
        {-5, 0, -1, 9, true},    // left of the window
        {-5, 3, -1, 9, false},   // left of the window, above the mark
        {6, 4, 4, 4, false},     // no pixel
    };
    for (const box_case& c : cases)
        EXPECT_EQ(marks.any_in(c.x0, c.y0, c.x1, c.y1), c.holds) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
    // Started again: nothing marked.
    marks.start(20, 10);
    EXPECT_FALSE(marks.any_in(-100, -100, 100, 100));
}

TEST(pixel_marks_test, past_the_marks_outside_looked_at_one_by_one_every_box_holds_one)
{
    pixel_marks marks;
    marks.start(8, 8);
    for (std::size_t i = 0; i < pixel_marks::most_outside; ++i) marks.mark(-1 - static_cast<int>(i), -1);
    EXPECT_FALSE(marks.any_in(0, 0, 7, 7));
    marks.mark(100, 100);
    EXPECT_TRUE(marks.any_in(0, 0, 0, 0));
    EXPECT_FALSE(marks.any_in(1, 0, 0, 0));
}

TEST(pixel_marks_test, the_pixels_whose_value_rose_are_marked)
{
    pixel_marks marks;
    marks.start(100, 3);
    std::vector<std::uint8_t> earlier(300, 2), now(300, 2);
    now[0] = 255;          // (0, 0): rose
    now[100 + 70] = 255;   // (70, 1): rose
    now[200 + 99] = 1;     // (99, 2): fell
    ASSERT_TRUE(marks.mark_risen(now, earlier));
    EXPECT_TRUE(marks.any_in(0, 0, 0, 0));
    EXPECT_TRUE(marks.any_in(70, 1, 70, 1));
    EXPECT_FALSE(marks.any_in(1, 0, 69, 2));
    EXPECT_FALSE(marks.any_in(71, 0, 99, 2));
    // Bounds of another window's size say nothing: nothing marked, and false.
    marks.start(100, 3);
    EXPECT_FALSE(marks.mark_risen(now, std::vector<std::uint8_t>(299, 2)));
    EXPECT_FALSE(marks.any());
}

} // namespace
} // namespace pelarn
