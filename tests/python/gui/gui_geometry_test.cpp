// The GUI constants and the geometry values `point`, `size`, `rectangle` and
// `gui_color` as scripts use them.
#include "python/gui/gui_script_test.h"

namespace pelarn::test {

using gui_geometry_test = gui_script_test;

// Evaluates Python expressions on the geometry values and the constants and compares what they
// print. The table holds whatever fits into one expression: operators, corners, containment and
// the numbers behind the constants. The tests after it take the rest, namely raised errors, values
// changed in place and copies. Everything goes through the run helpers of the shared fixture.
struct expression_case {
    const char* expression;
    const char* printed;
};

// Has its own class because TEST_P needs the parameter interface, while the plain tests below run
// without a parameter.
class gui_value_text_test : public gui_script_test, public ::testing::WithParamInterface<expression_case> {
};

TEST_P(gui_value_text_test, prints_as_expected)
{
    // The expression becomes the arguments of print, so a comma in a row separates two values that
    // are printed with a space between them, as in "True True". A row that wants the repr has to
    // ask for it.
    EXPECT_EQ(value(GetParam().expression), GetParam().printed) << GetParam().expression;
}

// Division cuts towards zero: -7 / 2 gives -3, also with //, where Python's own integers give -4.
// A rectangle from two points includes both corners in either order, so 0 to 9 is 10 wide and its
// right edge is 9. Containment follows the same rule: in a 10 by 10 rectangle the point (10, 10)
// is outside. Flags combine by their bits, as in 16 + 64 = 80 for border.left and border.top.
// Colour channels keep the low eight bits: 300 becomes 44 and -1 becomes 255.
INSTANTIATE_TEST_SUITE_P(
    values, gui_value_text_test,
    ::testing::Values(
        expression_case{"point(3, 4)", "(3, 4)"}, expression_case{"repr(point(3, -4))", "pelarn.gui.point(3, -4)"},
        expression_case{"rectangle(1, 2, 3, 4)", "(1, 2, 3, 4)"},
        expression_case{"repr(rectangle(1, 2, 3, 4))", "pelarn.gui.rectangle(1, 2, 3, 4)"},
        expression_case{"repr(size(5, 6))", "pelarn.gui.size(5, 6)"}, expression_case{"point()", "(0, 0)"},
        expression_case{"-point(1, -2)", "(-1, 2)"}, expression_case{"point(1, 2) + point(10, 20)", "(11, 22)"},
        expression_case{"point(1, 2) - size(10, 20)", "(-9, -18)"},
        expression_case{"point(1, 2) + size(10, 20)", "(11, 22)"},
        expression_case{"size(7, -7) / 2", "(3, -3)"}, expression_case{"size(7, -7) // 2", "(3, -3)"},
        expression_case{"size(2, 3) * 4", "(8, 12)"}, expression_case{"size(2, 3) - size(1, 1)", "(1, 2)"},
        expression_case{"point(1, 2) == point(1, 2), point(1, 2) != point(1, 3)", "True True"},
        expression_case{"size(1, 2) == size(1, 2), point(1, 2) == size(1, 2)", "True False"},
        expression_case{"hash(point(1, 2)) == hash(point(1, 2))", "True"},
        expression_case{"rectangle(point(0, 0), point(9, 4))", "(0, 0, 10, 5)"},
        expression_case{"rectangle(point(9, 4), point(0, 0))", "(0, 0, 10, 5)"},
        expression_case{"rectangle(point(2, 3), size(4, 5))", "(2, 3, 4, 5)"},
        expression_case{"rectangle(point(0, 0), point(9, 4)).right, rectangle(point(0, 0), point(9, 4)).bottom",
                        "9 4"},
        expression_case{"rectangle(1, 2, 3, 4).bottom_right, rectangle(1, 2, 3, 4).top_right", "(3, 5) (3, 2)"},
        expression_case{"rectangle(0, 0, 10, 10).contains(point(9, 9)), "
                        "rectangle(0, 0, 10, 10).contains(point(10, 10))",
                        "True False"},
        expression_case{"rectangle(0, 0, 10, 10).contains(rectangle(2, 2, 8, 8)), "
                        "rectangle(0, 0, 10, 10).contains(rectangle(2, 2, 9, 8))",
                        "True False"},
        expression_case{"align.center, align.left == align.top, int(border.all), int(stretch.expand)",
                        "align.center True 240 8192"},
        expression_case{"int(align.center), int(gui_id.ok), int(gui_id.none), int(msgbox_buttons.yes_no_cancel)",
                        "2304 5100 -1 26"},
        expression_case{"int(msgbox_icon.information), int(orientation.both), int(align.center_horizontal)",
                        "2048 12 256"},
        expression_case{"border.left | border.top, align.right | stretch.expand", "80 8704"},
        expression_case{"gui_color(300, -1, 7).r, gui_color(300, -1, 7).g, gui_color(300, -1, 7).b", "44 255 7"}));

TEST_F(gui_geometry_test, dividing_a_size_by_zero_or_past_the_int_range_raises)
{
    EXPECT_EQ(raised_by("size(4, 4) / 0").substr(0, 18), "ZeroDivisionError:");
    EXPECT_EQ(raised_by("size(4, 4) // 0").substr(0, 18), "ZeroDivisionError:");
    // The lowest int divided by -1 would be 2147483648, one more than an int can hold.
    EXPECT_EQ(raised_by("size(-2**31, 1) / -1").substr(0, 14), "OverflowError:");
    EXPECT_EQ(raised_by("size(2**30, 1) * 4").substr(0, 14), "OverflowError:");
    EXPECT_EQ(raised_by("-point(-2**31, 0)").substr(0, 14), "OverflowError:");
    EXPECT_EQ(raised_by("point(2**31 - 1, 0) + point(1, 0)").substr(0, 14), "OverflowError:");
    // Both corners count, so the width would be 2**32, far past the int range, although each
    // corner fits.
    EXPECT_EQ(raised_by("rectangle(point(-2**31, 0), point(2**31 - 1, 0))").substr(0, 14), "OverflowError:");
    // The program goes on with the values it had.
    EXPECT_EQ(value("size(-2**31, 1) / 1"), "(-2147483648, 1)");
}

// The toolkit's default colour is unset and reads black; setting one channel makes
// it an opaque colour with the other two at 0.
TEST_F(gui_geometry_test, an_unset_colour_reads_black_until_a_channel_is_set)
{
    EXPECT_EQ(value("gui_color().r, gui_color().g, gui_color().b"), "0 0 0");
    EXPECT_EQ(value("[(c.r, c.g, c.b) for c in [gui_color(gui_color())]]"), "[(0, 0, 0)]");
    // setattr returns None, so the condition is always true and serves to run an assignment inside
    // an expression. The 300 is stored as 44.
    EXPECT_EQ(value("[(c.r, c.g, c.b) for c in [gui_color()] if setattr(c, 'g', 300) is None]"), "[(0, 44, 0)]");
    EXPECT_EQ(value("[(c.r, c.g, c.b) for c in [gui_color(gui_color(1, 2, 3))] if setattr(c, 'r', 9) is None]"),
              "[(9, 2, 3)]");
}

TEST_F(gui_geometry_test, values_are_copies)
{
    // Each change is made to a value taken from another one. Moving p to x = 100 leaves r at 1,
    // and moving the copy c to x = 7 leaves r there too, while the new size set on r itself shows
    // up in r and in the copy made afterwards.
    const gui_script_result r = run("r = rectangle(1, 2, 3, 4)\n"
                                    "p = r.pos\n"
                                    "p.x = 100\n"
                                    "a = r.top_left\n"
                                    "r.size = size(30, 40)\n"
                                    "c = rectangle(r)\n"
                                    "c.x = 7\n"
                                    "print(r, p, a, c, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "(1, 2, 30, 40) (100, 2) (1, 2) (7, 2, 30, 40)");
}

TEST_F(gui_geometry_test, inflate_grows_both_sides_and_a_shrink_past_nothing_stays_at_the_centre)
{
    // inflate changes the rectangle and returns None, so the condition runs it and lets the
    // rectangle through. Each side moves by the given amount: x is 10 - 2 = 8 and the width 20 + 2
    // * 2 = 24, y is 10 - 3 = 7 and the height 20 + 2 * 3 = 26.
    EXPECT_EQ(value("[r for r in [rectangle(10, 10, 20, 20)] if r.inflate(size(2, 3)) is None][0]"), "(8, 7, 24, 26)");
    // Shrinking the width by 2 * 15 would leave -10, so it becomes 0 and x goes to the centre, 10
    // + 20 / 2 = 20. The height still has room: y is 11 and the height 18.
    EXPECT_EQ(value("[r for r in [rectangle(10, 10, 20, 20)] if r.inflate(size(-15, -1)) is None][0]"),
              "(20, 11, 0, 18)");
}

TEST_F(gui_geometry_test, wrong_argument_types_are_argument_errors)
{
    // A float is refused, not cut to an int.
    EXPECT_EQ(raised_by("point(1.5, 2)").substr(0, 10), "TypeError:");
    EXPECT_EQ(raised_by("point(1, 2) + 3").substr(0, 10), "TypeError:");
    // The factor has to stand on the right of the size, and the negation that points have doesn't
    // exist for sizes.
    EXPECT_EQ(raised_by("3 * size(1, 2)").substr(0, 10), "TypeError:");
    EXPECT_EQ(raised_by("-size(1, 2)").substr(0, 10), "TypeError:");
}

} // namespace pelarn::test
