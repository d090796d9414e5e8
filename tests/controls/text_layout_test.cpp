// Tab stops, pixel positions and scrolling of the text editor, measured with
// fixed character widths so no font or window is involved.
#include "controls/text_layout.h"

#include <map>

#include <gtest/gtest.h>

#include "controls/text_buffer.h"
#include "controls/text_position_printer.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

constexpr int line_height = 10;

// Every character is 7 pixels wide except those given; a space is 6, so the
// tab width (four spaces) is 24 pixels.
text_layout fixed_width_layout(std::map<wchar_t, int> widths = {})
{
    // Emplace keeps an existing entry, so a caller may still give the space, and with it the tab,
    // another width.
    widths.emplace(L' ', 6);
    return text_layout(
        [widths](const wxString& text) {
            int width = 0;
            for (wxUniChar c : text) {
                const auto found = widths.find(static_cast<wchar_t>(c.GetValue()));
                width += found != widths.end() ? found->second : 7;
            }
            return width;
        },
        line_height);
}

// Buffer and layout are separate objects: the layout gets the buffer with each call, so set_text
// can swap the text under the same layout.
class text_layout_test : public ::testing::Test {
protected:
    void SetUp() override { test::fail_on_wx_asserts(); }

    void set_text(const char* text)
    {
        buffer.clear();
        buffer.insert_text(text, text_position(0, 0));
    }

    text_buffer buffer;
    text_layout layout = fixed_width_layout();
};

TEST_F(text_layout_test, a_tab_goes_to_the_next_stop_but_never_by_four_pixels_or_less)
{
    const auto narrow = fixed_width_layout().layout_line("a\tb", 4);
    ASSERT_EQ(narrow.size(), 2u);
    // The "a" ends at 7 and the next stop is 24, far enough away. The tab takes column 1, so "b"
    // starts at column 2.
    EXPECT_EQ(narrow[0].x_end, 7);
    EXPECT_EQ(narrow[1].x_start, 24);
    EXPECT_EQ(narrow[1].first_column, 2);

    const auto wide = fixed_width_layout({{L'W', 21}}).layout_line("W\tb", 4);
    // The wide letter ends at 21, three pixels short of the stop at 24. That gap is too small, so
    // the tab goes on to 48.
    EXPECT_EQ(wide[1].x_start, 48);
}

TEST_F(text_layout_test, segments_record_columns_and_text_between_tabs)
{
    const auto segments = layout.layout_line("ab\t\tcd", 4);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].end_column, 2);
    // The tabs sit in columns 2 and 3 and belong to no segment. Between them lies an empty segment
    // that begins and ends at column 3, which keeps its own stop at 24.
    EXPECT_EQ(segments[1].first_column, 3);
    EXPECT_EQ(segments[1].end_column, 3);
    EXPECT_EQ(segments[1].text, "");
    EXPECT_EQ(segments[1].x_start, 24);
    EXPECT_EQ(segments[2].first_column, 4);
    EXPECT_EQ(segments[2].x_start, 48);
    EXPECT_EQ(segments[2].text, "cd");
}

TEST_F(text_layout_test, positions_map_to_points_through_the_tab_stops)
{
    set_text("ab\tcd\nxyz");
    EXPECT_EQ(layout.position_to_point(buffer, text_position(0, 0)), wxPoint(0, 0));
    EXPECT_EQ(layout.position_to_point(buffer, text_position(2, 0)), wxPoint(14, 0));
    // Column 2 lies before the tab at 14 pixels, column 3 after it at the stop. Column 5 adds two
    // characters: 24 + 14 = 38.
    EXPECT_EQ(layout.position_to_point(buffer, text_position(3, 0)), wxPoint(24, 0));
    EXPECT_EQ(layout.position_to_point(buffer, text_position(5, 0)), wxPoint(38, 0));
    EXPECT_EQ(layout.position_to_point(buffer, text_position(3, 1)), wxPoint(21, 10));
    // Column 3 is the end of "xyz" and still valid; column 4 is the first one past it.
    EXPECT_THROW_MESSAGE(layout.position_to_point(buffer, text_position(4, 1)),
                         std::runtime_error, "invalid position");
}

struct hit_case {
    // It becomes the suffix of the generated test name, so it must be unique and made of letters,
    // digits and underscores.
    const char* name;
    wxPoint point;
    text_position expected;
};

// Without this, GoogleTest would print a failing case as raw bytes.
void PrintTo(const hit_case& c, std::ostream* os) { *os << c.name; }

class text_hit_test : public ::testing::TestWithParam<hit_case> {};

TEST_P(text_hit_test, a_point_lands_at_the_nearer_character_edge)
{
    text_buffer buffer;
    buffer.insert_text("ab\tcd\nxyz", text_position(0, 0));
    const text_layout layout = fixed_width_layout();
    EXPECT_EQ(layout.point_to_position(buffer, GetParam().point), GetParam().expected);
}

// The "a" covers pixels 0 to 7, so x = 2 falls before it and x = 4 after it. The "b" runs from 7
// to 14, the tab gap from there to 24. Points outside the text are pulled to the nearest line and
// line end.
INSTANTIATE_TEST_SUITE_P(
    cases, text_hit_test,
    ::testing::Values(hit_case{"left_half_of_first_char", {2, 3}, {0, 0}},
                      hit_case{"right_half_of_first_char", {4, 3}, {1, 0}},
                      hit_case{"right_half_of_last_char_before_tab", {12, 3}, {2, 0}},
                      hit_case{"left_half_of_last_char_before_tab", {8, 3}, {1, 0}},
                      hit_case{"in_the_tab_gap", {18, 3}, {2, 0}},
                      hit_case{"after_the_tab", {26, 3}, {3, 0}},
                      hit_case{"beyond_the_line", {300, 3}, {5, 0}},
                      hit_case{"second_line", {9, 15}, {1, 1}},
                      hit_case{"below_the_text", {0, 500}, {0, 1}},
                      hit_case{"above_and_left_of_the_text", {-9, -30}, {0, 0}}),
    [](const ::testing::TestParamInfo<hit_case>& info) { return info.param.name; });

TEST_F(text_layout_test, a_gap_before_an_empty_segment_lands_before_its_tab)
{
    set_text("a\t\tb");
    // The "a" ends at 7 and the empty segment sits at 24. Pixel 10 lies in the gap between, so the
    // hit is column 1, the end of the text before the first tab.
    EXPECT_EQ(layout.point_to_position(buffer, wxPoint(10, 0)), text_position(1, 0));
}

TEST_F(text_layout_test, vertical_moves_keep_the_pixel_column)
{
    set_text("abcdef\nab\n\tx");
    text_position p(4, 0);
    EXPECT_TRUE(p.line_down(buffer, layout));
    // Column 4 is at pixel 28, past the end of "ab", so the caret stops at column 2, pixel 14. On
    // the next line that pixel falls in the gap of the leading tab, which gives column 0.
    EXPECT_EQ(p, text_position(2, 1));
    EXPECT_TRUE(p.line_down(buffer, layout));
    EXPECT_EQ(p, text_position(0, 2));
    // On the last line the move reports false and leaves the position as it was.
    EXPECT_FALSE(p.line_down(buffer, layout));
    EXPECT_EQ(p, text_position(0, 2));

    p = text_position(2, 2);
    EXPECT_TRUE(p.line_up(buffer, layout));
    EXPECT_EQ(p, text_position(2, 1));
    p = text_position(3, 0);
    EXPECT_FALSE(p.line_up(buffer, layout));
}

TEST_F(text_layout_test, the_virtual_size_counts_expanded_tabs_and_lines)
{
    set_text("abc\n\t\tx\n");
    // The widest line is two tabs and a letter: 48 + 7 = 55. The closing newline opens a third,
    // empty line, so the height is 30.
    EXPECT_EQ(layout.virtual_size(buffer), wxSize(55, 30));
}

TEST_F(text_layout_test, visible_lines_follow_the_view_top_and_height)
{
    // Fifty newlines make 51 lines, numbered 0 to 50.
    for (int i = 0; i < 50; ++i)
        buffer.insert_newline(text_position(0, 0));
    EXPECT_EQ(layout.first_visible_line(buffer, 0), 0);
    EXPECT_EQ(layout.last_visible_line(buffer, 0, 95), 9);
    EXPECT_EQ(layout.first_visible_line(buffer, 200), 20);
    EXPECT_EQ(layout.last_visible_line(buffer, 200, 100), 30);
    EXPECT_EQ(layout.last_visible_line(buffer, 480, 100), 50);
    EXPECT_EQ(layout.first_visible_line(buffer, 9000), 50);
}

TEST_F(text_layout_test, scrolling_to_show_a_point_moves_the_view_the_least)
{
    // Points are in pixels of the whole text, while the view start and the result are in scroll
    // units of 20 by 10 pixels.
    const wxSize client(100, 50);
    const wxSize unit(20, line_height);
    // Already in view: nothing moves.
    EXPECT_EQ(layout.scroll_units_showing({30, 20}, {0, 0}, client, unit), wxPoint(0, 0));
    // Below: its line becomes the last one in view.
    EXPECT_EQ(layout.scroll_units_showing({30, 80}, {0, 0}, client, unit), wxPoint(0, 4));
    // Above: its line becomes the first one in view.
    EXPECT_EQ(layout.scroll_units_showing({30, 30}, {0, 7}, client, unit), wxPoint(0, 3));
    // Right and left of the view.
    EXPECT_EQ(layout.scroll_units_showing({150, 0}, {0, 0}, client, unit), wxPoint(3, 0));
    // The view starts at pixel 100. Unit 2, pixel 40, is the largest start that still shows 45; to
    // the right, 150 needs unit 3, as unit 2 would end at 140.
    EXPECT_EQ(layout.scroll_units_showing({45, 0}, {5, 0}, client, unit), wxPoint(2, 0));
}

} // namespace
} // namespace pelarn
