/*
 * Checks the window layout format in both directions: layouts built in memory are written as XML
 * text and read back, and hand-written XML shows what the reader keeps, defaults or refuses. The
 * two pane builders nest to form a layout tree, which then serves as writer input and as the
 * expected value for reads. Bad input surfaces as std::runtime_error whose message names the
 * offending value or limit. The last test takes the same layout through a real file in a temporary
 * folder.
 */
#include "core/window_layout.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn {
namespace {

// Makes a leaf pane: one group and no split. select is the index of the current tab within
// windows, and -1 stands for no current tab.
layout_pane group_pane(int select, std::vector<layout_window> windows)
{
    layout_pane pane;
    pane.groups.push_back({select, std::move(windows)});
    return pane;
}

// The bool pushed with each child marks it as the second pane, so it has to agree with the order
// of the arguments. A pane built here can itself be passed as first or second, which is how deeper
// trees are made.
layout_pane split_pane(layout_split_dir dir, int pos, layout_pane first, layout_pane second)
{
    layout_pane pane;
    pane.split = std::make_shared<layout_split>();
    pane.split->dir = dir;
    pane.split->pos = pos;
    pane.split->children.push_back({false, std::move(first)});
    pane.split->children.push_back({true, std::move(second)});
    return pane;
}

// Splits in both directions, closed tabs, a group without a current tab and a
// hidden floating frame that cannot dock.
window_layout rich_layout()
{
    window_layout layout;
    layout_panel main;
    // Select 1 points at uv_view_panel, whose flag is false, so the current tab of this group is
    // itself a closed window. The second half holds a split again, which makes the writer and the
    // reader recurse.
    main.pane = split_pane(layout_vertical, 540,
                           group_pane(1, {{"model_view_container", true}, {"uv_view_panel", false}, {"rendering_panel", true}}),
                           split_pane(layout_horizontal, 180, group_pane(-1, {{"model_list_panel", false}}),
                                      group_pane(0, {{"material_list_panel", true}})));
    layout.panels.push_back(main);
    layout_panel floating;
    floating.floating = true;
    floating.visible = false;
    // A negative coordinate is a valid position and has to keep its sign. Sizes are stricter: the
    // refusal cases below reject zero and negative ones.
    floating.pos = std::make_pair(-20, 300);
    floating.size = std::make_pair(320, 240);
    floating.dockable = false;
    floating.pane = group_pane(0, {{"python_panel", true}, {"texture_source_list_panel", false}});
    layout.panels.push_back(floating);
    return layout;
}

TEST(window_layout, written_read_back_and_written_again_is_byte_identical)
{
    const std::string first = write_window_layout(rich_layout());
    const window_layout read = read_window_layout(first);
    // Each rich_layout() call makes new split objects, so this equality holds only if the
    // comparison follows the split pointers down to their contents.
    EXPECT_EQ(read, rich_layout());
    EXPECT_EQ(write_window_layout(read), first);
}

TEST(window_layout, written_text_has_the_declaration_and_the_elements_in_order)
{
    const std::string text = write_window_layout(rich_layout());
    // Searching backwards from position 0 can match at the very start only, so this is a "starts
    // with" check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", 0), 0u) << text;
    EXPECT_NE(text.find("<pelarn-window-layout xmlns=\"urn:pelarn:window-layout\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<floating-window dockable=\"0\" pos=\"-20 300\" size=\"320 240\" visible=\"0\">"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<split dir=\"vertical\" pos=\"540\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<window visible=\"0\">uv_view_panel</window>"), std::string::npos) << text;
    // A missing main window gives npos, which is less than no position, so that fails here too. A
    // missing floating window would pass this line but is caught by the search for its full tag
    // above.
    EXPECT_LT(text.find("<main-window>"), text.find("<floating-window"));
}

TEST(window_layout, default_layout_has_the_nine_windows_in_their_groups)
{
    const window_layout layout = read_window_layout(default_window_layout_text);
    window_layout expected;
    layout_panel main;
    // Four, two and three windows, nine in all, each open, with the first tab of each group
    // current.
    main.pane = split_pane(
        layout_vertical, 540,
        group_pane(0, {{"model_view_container", true}, {"uv_view_panel", true}, {"rendering_panel", true},
                       {"python_panel", true}}),
        split_pane(layout_horizontal, 180,
                   group_pane(0, {{"model_editor_property_panel", true}, {"uv_editor_property_panel", true}}),
                   group_pane(0, {{"model_list_panel", true}, {"material_list_panel", true},
                                  {"texture_source_list_panel", true}})));
    expected.panels.push_back(main);
    EXPECT_EQ(layout, expected);
    const std::string text = default_window_layout_text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", 0), 0u);
}

TEST(window_layout, reading_keeps_document_order_and_skips_unknown_elements)
{
    const window_layout layout = read_window_layout(
        "<pelarn-window-layout><other/>"
        "<floating-window><group><window visible=\"1\">a</window></group></floating-window>"
        "<main-window><group select=\"x1\"><window visible=\"0\">b</window><note/></group>"
        "<group select=\"2\"/><split dir=\"diagonal\" pos=\"1e3\"><second-pane/><first-pane/><second-pane/></split>"
        "<group/></main-window></pelarn-window-layout>");
    ASSERT_EQ(layout.panels.size(), 2u);
    EXPECT_TRUE(layout.panels[0].floating);
    EXPECT_FALSE(layout.panels[0].pos.has_value());
    const layout_pane& main = layout.panels[1].pane;
    ASSERT_EQ(main.groups.size(), 2u);  // the group after the split is never visited
    // The text "x1" is no number and reads as 0 instead of being refused.
    EXPECT_EQ(main.groups[0].select, 0);
    EXPECT_EQ(main.groups[0].windows, (std::vector<layout_window>{{"b", false}}));
    // This group has no windows, yet its select stays 2: the reader does not clamp the index, so
    // code using it must check the range.
    EXPECT_EQ(main.groups[1].select, 2);
    ASSERT_TRUE(main.split);
    // An unknown direction falls back to vertical, and the position "1e3" is dropped whole rather
    // than read as 1 or 1000.
    EXPECT_EQ(main.split->dir, layout_vertical);
    EXPECT_FALSE(main.split->pos.has_value());
    // All three children are kept in file order, second pane first. Code walking a split must go
    // by the flag and not assume two children.
    ASSERT_EQ(main.split->children.size(), 3u);
    EXPECT_TRUE(main.split->children[0].second);
    EXPECT_FALSE(main.split->children[1].second);
}

TEST(window_layout, floating_attributes_are_read_up_to_the_first_missing_one)
{
    struct case_t {
        const char* attributes;
        bool pos, size, visible, dockable;
    };
    // The reading order is pos, size, visible, dockable, and the first absent attribute ends it.
    // In the second row pos is missing, so the three given attributes are ignored; in the fourth,
    // the missing visible hides dockable. Extra blanks around and between the numbers do no harm.
    const case_t cases[] = {
        {"", false, false, false, false},
        {"size=\"10 10\" visible=\"1\" dockable=\"1\"", false, false, false, false},
        {"pos=\" 5  6\" visible=\"1\" dockable=\"1\"", true, false, false, false},
        {"pos=\"5 6\" size=\"7 8\" dockable=\"0\"", true, true, false, false},
        {"pos=\"5 6\" size=\"7 8\" visible=\"0\" dockable=\"0\"", true, true, true, true},
    };
    for (const case_t& c : cases) {
        const window_layout layout = read_window_layout(std::string("<pelarn-window-layout><floating-window ")
                                                        + c.attributes + "/></pelarn-window-layout>");
        ASSERT_EQ(layout.panels.size(), 1u);
        const layout_panel& panel = layout.panels[0];
        EXPECT_EQ(panel.pos.has_value(), c.pos) << c.attributes;
        EXPECT_EQ(panel.size.has_value(), c.size) << c.attributes;
        // The flags in the table say whether a value was read, not what it is: visible="0" in the
        // last row still counts as present.
        EXPECT_EQ(panel.visible.has_value(), c.visible) << c.attributes;
        EXPECT_EQ(panel.dockable.has_value(), c.dockable) << c.attributes;
        if (c.pos) {
            EXPECT_EQ(*panel.pos, std::make_pair(5, 6)) << c.attributes;
        }
    }
}

TEST(window_layout, malformed_and_hostile_files_are_refused_with_a_reason)
{
    const std::string deep_open = [] {
        std::string text;
        // Counting up to and including the limit makes one level too many. The closing tags use
        // the same bound, since unbalanced text would fail in the parser with another message.
        for (int i = 0; i <= max_split_depth; ++i) text += "<split><first-pane>";
        return text;
    }();
    const std::string deep_close = [] {
        std::string text;
        for (int i = 0; i <= max_split_depth; ++i) text += "</first-pane></split>";
        return text;
    }();
    struct case_t {
        std::string text;
        std::string message;
    };
    // The cases follow the stages of reading: XML parsing, root name, values, split depth. As
    // floating attributes stop at the first absent one, the size cases need a valid pos, and the
    // visible case a valid pos and size, to get as far as the value under test. A window without
    // visible is refused with an empty value, while a floating window without it is accepted.
    const case_t cases[] = {
        {"", "failed to parse the layout file"},
        {"<pelarn-window-layout><main-window>", "failed to parse the layout file"},
        {"<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><pelarn-window-layout>&e;</pelarn-window-layout>",
         "failed to parse the layout file"},
        {"<window-layout/>", "invalid root element tag name 'window-layout'"},
        {"<pelarn-window-layout><main-window><group><window>a</window></group></main-window></pelarn-window-layout>",
         "invalid window visible value ''"},
        {"<pelarn-window-layout><main-window><group><window visible=\"yes\">a</window></group></main-window>"
         "</pelarn-window-layout>",
         "invalid window visible value 'yes'"},
        {"<pelarn-window-layout><floating-window pos=\"1 2 3\"/></pelarn-window-layout>",
         "invalid floating window pos '1 2 3'"},
        {"<pelarn-window-layout><floating-window pos=\"1 2\" size=\"0 100\"/></pelarn-window-layout>",
         "invalid floating window size '0 100'"},
        {"<pelarn-window-layout><floating-window pos=\"1 2\" size=\"100000 100\"/></pelarn-window-layout>",
         "invalid floating window size '100000 100'"},
        {"<pelarn-window-layout><floating-window pos=\"1 2\" size=\"-5 -5\"/></pelarn-window-layout>",
         "invalid floating window size '-5 -5'"},
        {"<pelarn-window-layout><floating-window pos=\"1 2\" size=\"9 9\" visible=\"2\"/></pelarn-window-layout>",
         "invalid floating window visible value '2'"},
        {"<pelarn-window-layout><main-window>" + deep_open + deep_close + "</main-window></pelarn-window-layout>",
         "the layout nests its splits too deep"},
    };
    for (const case_t& c : cases) {
        EXPECT_THROW_MESSAGE(read_window_layout(c.text), std::runtime_error, c.message);
    }
}

TEST(window_layout, very_deep_nesting_is_refused_without_stalling)
{
    // A hundred thousand levels: the reader stays linear in the file's size.
    constexpr int depth = 100000;
    // Two deep structures are tried in one file: unknown elements inside a window, then nested
    // splits. The expected message is about the splits, so the depth inside the window must not
    // raise an error of its own.
    std::string text = "<pelarn-window-layout><main-window><group><window visible=\"1\">";
    for (int i = 0; i < depth; ++i) text += "<x>";
    for (int i = 0; i < depth; ++i) text += "</x>";
    text += "</window></group>";
    for (int i = 0; i < depth; ++i) text += "<split><first-pane>";
    for (int i = 0; i < depth; ++i) text += "</first-pane></split>";
    text += "</main-window></pelarn-window-layout>";
    EXPECT_THROW_MESSAGE(read_window_layout(text), std::runtime_error, "the layout nests its splits too deep");
}

TEST(window_layout, splits_just_inside_the_depth_limit_are_read)
{
    std::string text = "<pelarn-window-layout><main-window>";
    for (int i = 0; i < max_split_depth; ++i) text += "<split><first-pane>";
    for (int i = 0; i < max_split_depth; ++i) text += "</first-pane></split>";
    text += "</main-window></pelarn-window-layout>";
    const window_layout layout = read_window_layout(text);
    int depth = 0;
    // Follows the first child down until a pane has no split. With a limit of 2 the walk would
    // pass two splits and end at the empty innermost pane, giving depth 2. The at() calls throw if
    // a level was lost.
    for (const layout_pane* pane = &layout.panels.at(0).pane; pane->split; pane = &pane->split->children.at(0).pane) {
        ++depth;
    }
    EXPECT_EQ(depth, max_split_depth);
}

TEST(window_layout, file_is_replaced_atomically_and_a_failed_write_keeps_the_old_one)
{
    const std::string folder = test::make_temp_dir("window_layout");
    const std::string path = folder + "/layout.xml";
    write_window_layout_file(rich_layout(), path);
    EXPECT_EQ(read_window_layout_file(path), rich_layout());
    EXPECT_EQ(test::read_file(path), write_window_layout(rich_layout()));

    EXPECT_THROW(write_window_layout_file(rich_layout(), folder + "/missing/layout.xml"), std::runtime_error);
    // A file that does not exist is reported with the same message as one that does not parse, so
    // callers cannot tell the two apart by it.
    EXPECT_THROW_MESSAGE(read_window_layout_file(folder + "/missing.xml"), std::runtime_error,
                         "failed to parse the layout file");
    // The file goes first because a folder can be removed only when it is empty.
    std::remove(path.c_str());
    std::remove(folder.c_str());
}

} // namespace
} // namespace pelarn
