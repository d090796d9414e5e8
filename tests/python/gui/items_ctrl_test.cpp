// The combo box, list box and radio box as scripts see them: the shared item
// members with their checks, the list box's multiple selection, the radio box's
// fixed items, and the selection handlers, which run for user selections only.
#include <algorithm>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/vlbox.h>

#include "python/gui/combo_box_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "python/gui/list_box_proxy.h"
#include "python/gui/radio_box_proxy.h"
#include "util/string_functions.h"

namespace pelarn::test {

// Tests the three item controls from both sides: scripts set and read items and selections, while
// C++ finds the real controls under host_ and sends them the events a user would cause.
// user_selects imitates a finished pick, and one test goes through keys and mouse instead. Checks
// that hold for all three controls run from a table, and the rest have tests of their own. The
// last tests look at the combo box's size and at its pixels on the screen, so they need a display
// that really shows the frame.
class items_ctrl_test : public gui_script_test {
protected:
    // The selection event the control sends when the user picks item `index`, after
    // the selection the pick leaves (a pick in the combo box's drop-down selects the
    // drop-down's row; the other controls are selected as a whole).
    static void user_selects(wxControl* control, const wxEventType type, int index)
    {
        // The combo box is tried first because its selection has to be set in the drop-down's
        // list. For a list box or radio box the cast gives null and the control itself is
        // selected. Setting a selection from code sends no event, so the event is built and sent
        // below.
        auto* combo = dynamic_cast<wxComboCtrl*>(control);
        if (auto* rows = combo ? dynamic_cast<wxVListBoxComboPopup*>(combo->GetPopupControl()) : nullptr)
            rows->SetSelection(index);
        else if (auto* items = dynamic_cast<wxItemContainerImmutable*>(control))
            items->SetSelection(index);
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(index);
        control->HandleWindowEvent(event);
    }
};

struct items_case {
    const char* make;
};

// Holds only what is true of all three controls. Setting selected_index to -1 is therefore not
// among the checks: the combo box takes it as no selection, while the radio box refuses it.
class items_ctrl_shared_test : public items_ctrl_test, public ::testing::WithParamInterface<items_case> {};

TEST_P(items_ctrl_shared_test, item_members_check_their_index)
{
    ASSERT_FALSE(run(std::string("kept['c'] = ") + GetParam().make).raised);
    EXPECT_EQ(value("(kept['c'].item_count, kept['c'].item(1))"), "(3, 'b')");
    // With three items the valid indices are 0 to 2. A negative index doesn't count from the end
    // as it would in a Python list, and writing a text checks the index just as reading does.
    EXPECT_EQ(without_source(raised_by("kept['c'].item(3)")), "IndexError: invalid index fot the items_ctrl");
    EXPECT_EQ(without_source(raised_by("kept['c'].item(-1)")), "IndexError: invalid index fot the items_ctrl");
    EXPECT_EQ(without_source(raised_by("kept['c'].item(3, 'x')")), "IndexError: invalid index fot the items_ctrl");
    EXPECT_EQ(without_source(raised_by("kept['c'].selected_index = 3")), "IndexError: invalid index fot the items_ctrl");
    EXPECT_EQ(without_source(raised_by("kept['c'].selected_index = -2")), "IndexError: invalid index fot the items_ctrl");
    // The item is looked up without regard to case: 'B' selects index 1, and reading it back gives
    // the stored 'b'.
    ASSERT_FALSE(run("kept['c'].item(0, 'first')\n"
                     "kept['c'].selected_item = 'B'\n").raised);
    EXPECT_EQ(value("(kept['c'].items, kept['c'].selected_index, kept['c'].selected_item)"), "(['first', 'b', 'c'], 1, 'b')");
    EXPECT_EQ(without_source(raised_by("kept['c'].selected_item = 'zz'")), "ValueError: unknown item");
    // The refused text has left the earlier selection in place.
    EXPECT_EQ(value("kept['c'].selected_index"), "1");
    ASSERT_FALSE(run("kept['c'].selected_index = 2").raised);
    EXPECT_EQ(value("kept['c'].selected_item"), "c");
}

INSTANTIATE_TEST_SUITE_P(controls, items_ctrl_shared_test,
                         ::testing::Values(items_case{"combo_box.new(host, ['a', 'b', 'c'])"},
                                           items_case{"list_box.new(host, ['a', 'b', 'c'])"},
                                           items_case{"radio_box.new(host, 'r', ['a', 'b', 'c'])"}));

TEST_F(items_ctrl_test, a_new_combo_box_has_nothing_selected_and_replaces_its_items)
{
    // Nothing is selected at first, which reads as -1 and an empty text. Writing -1 is allowed,
    // and the new items, even an empty list, come in without selecting one.
    const gui_script_result r = run("c = combo_box.new(host, ['a', 'b'])\n"
                                    "print(c.item_count, c.selected_index, repr(c.selected_item), end=' ')\n"
                                    "c.selected_index = -1\n"
                                    "c.items = ['x', 'y', 'z']\n"
                                    "print(c.items, c.selected_index, end=' ')\n"
                                    "c.items = []\n"
                                    "print(c.item_count, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "2 -1 '' ['x', 'y', 'z'] -1 0");
    EXPECT_EQ(raised_by("combo_box.new(host, ['a']).item(0)"), "");
    EXPECT_EQ(without_source(raised_by("combo_box.new(host, []).item(0)")), "IndexError: invalid index fot the items_ctrl");
    // A bad element is refused before the items change.
    ASSERT_FALSE(run("kept['c'] = combo_box.new(host, ['a'])").raised);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means that
    // it begins with "TypeError".
    EXPECT_EQ(raised_by("kept['c'].items = ['x', 3]").rfind("TypeError", 0), 0u);
    EXPECT_EQ(value("kept['c'].items"), "['a']");
    // The combo box takes its items by position only, whereas the list box also accepts them by
    // keyword.
    EXPECT_EQ(raised_by("combo_box.new(host, items=['a'])").rfind("TypeError", 0), 0u);
}

// Items and indices come as a list: a tuple (or any other sequence) is refused by the
// argument match, before a control is made or changed.
class items_ctrl_list_only_test : public items_ctrl_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(items_ctrl_list_only_test, a_tuple_is_refused_and_changes_nothing)
{
    // The list box starts with index 1 selected, so a refused statement that cleared or changed
    // the selection would be noticed.
    ASSERT_FALSE(run("kept['c'] = combo_box.new(host, ['a'])\n"
                     "kept['l'] = list_box.new(host, ['a', 'b'], multiple=True)\n"
                     "kept['l'].selected_indices = [1]\n").raised);
    // Counted before the statement runs, so that a control made and then given up would show as an
    // extra child.
    const std::size_t windows = host_->GetChildren().size();
    // The second raised_by belongs to the failure message and runs only when the check fails.
    EXPECT_EQ(raised_by(GetParam()).rfind("TypeError", 0), 0u) << GetParam() << ": " << raised_by(GetParam());
    EXPECT_EQ(host_->GetChildren().size(), windows) << GetParam();
    EXPECT_EQ(value("(kept['c'].items, kept['l'].items, kept['l'].selected_indices)"), "(['a'], ['a', 'b'], [1])")
        << GetParam();
}

// The rows cover the factories, the items setters and the setter of the indices. The range stands
// for sequences other than tuples.
INSTANTIATE_TEST_SUITE_P(statements, items_ctrl_list_only_test,
                         ::testing::Values("combo_box.new(host, ('x', 'y'))", "list_box.new(host, ('x',))",
                                           "list_box.new(host, items=('x',), multiple=True)",
                                           "radio_box.new(host, 'r', ('x', 'y'))", "kept['c'].items = ('x',)",
                                           "kept['l'].items = ('x',)", "kept['l'].selected_indices = (0,)",
                                           "kept['l'].selected_indices = range(2)"));

TEST_F(items_ctrl_test, a_radio_box_keeps_its_items)
{
    ASSERT_FALSE(run("kept['r'] = radio_box.new(host, 'choose', ['a', 'b', 'c'], horizontal=True)").raised);
    // The items can be read but not replaced, and the list read on the next line is still the old
    // one. Unlike a new combo box, a new radio box starts with its first item selected.
    EXPECT_EQ(without_source(raised_by("kept['r'].items = ['x']")), "RuntimeError: this items_ctrl is immutable!");
    EXPECT_EQ(value("(kept['r'].items, kept['r'].selected_index, kept['r'].label)"), "(['a', 'b', 'c'], 0, 'choose')");
    ASSERT_FALSE(run("kept['r'].label = 'other'").raised);
    EXPECT_EQ(value("kept['r'].label"), "other");
    // A radio box has no state without a selection, so -1 is refused here.
    EXPECT_EQ(without_source(raised_by("kept['r'].selected_index = -1")), "IndexError: invalid index fot the items_ctrl");
    EXPECT_EQ(raised_by("radio_box.new(host, 'empty', [])").rfind("ValueError", 0), 0u);

    auto* row = child<wxRadioBox>();
    ASSERT_NE(row, nullptr);
    // With horizontal=True the three items form one row of three columns. Without it they form one
    // column of three rows, as checked below.
    EXPECT_EQ(row->GetColumnCount(), 3u);
    ASSERT_FALSE(run("radio_box.new(host, 'column', ['a', 'b', 'c'])").raised);
    // Index 1 is right only because the refused 'empty' box left no child window behind.
    auto* column = child<wxRadioBox>(1);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetRowCount(), 3u);
}

TEST_F(items_ctrl_test, a_multiple_list_box_is_set_through_its_indices)
{
    ASSERT_FALSE(run("kept['l'] = list_box.new(parent=host, items=['a', 'b', 'c', 'd', 'e'], multiple=True)").raised);
    auto* list = child<wxListBox>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->HasFlag(wxLB_EXTENDED));
    EXPECT_EQ(value("(kept['l'].selected_items, kept['l'].selected_indices)"), "([], [])");
    // Five items make 0 to 4 valid. The 9 is passed over without an error, the repeated 1 counts
    // once, and the result is read back in ascending order: [1, 3].
    ASSERT_FALSE(run("kept['l'].selected_indices = [3, 1, 1, 9]").raised);
    EXPECT_EQ(value("(kept['l'].selected_indices, kept['l'].selected_items)"), "([1, 3], ['b', 'd'])");
    // In a list with multiple selection the single-selection members answer as if nothing were
    // selected, even with two rows marked.
    EXPECT_EQ(value("(kept['l'].selected_index, repr(kept['l'].selected_item))"), "(-1, \"''\")");
    // Assigning the indices replaces the whole selection, so index 4 from the line before is gone
    // and [0] remains.
    ASSERT_FALSE(run("kept['l'].selected_index = 4\n"
                     "kept['l'].selected_indices = [0]\n").raised);
    EXPECT_EQ(value("kept['l'].selected_indices"), "[0]");
    EXPECT_EQ(raised_by("kept['l'].selected_indices = ['x']").rfind("TypeError", 0), 0u);

    // Without further arguments the list box is empty and takes a single selection.
    ASSERT_FALSE(run("kept['s'] = list_box.new(host)").raised);
    auto* single = child<wxListBox>(1);
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->HasMultipleSelection());
    EXPECT_EQ(value("(kept['s'].item_count, kept['s'].selected_index)"), "(0, -1)");
}

TEST_F(items_ctrl_test, user_selections_run_the_handlers_and_script_selections_do_not)
{
    // The failing handler is connected first, so the second one runs only if an exception in one
    // handler doesn't stop the next. The selection is set after both are connected, which gives
    // the empty list below its meaning.
    ASSERT_FALSE(run("kept['seen'] = []\n"
                     "def seen(control):\n"
                     "    kept['seen'].append((type(control).__name__, control.selected_index))\n"
                     "def fails(control):\n"
                     "    raise KeyError('handler')\n"
                     "kept['c'] = combo_box.new(host, ['a', 'b'])\n"
                     "kept['l'] = list_box.new(host, ['a', 'b'])\n"
                     "kept['r'] = radio_box.new(host, 'r', ['a', 'b'])\n"
                     "for c in (kept['c'], kept['l'], kept['r']):\n"
                     "    c.connect_selection_changed(fails)\n"
                     "    c.connect_selection_changed(seen)\n"
                     "    c.selected_index = 0\n").raised);
    EXPECT_EQ(value("kept['seen']"), "[]");
    // The child index follows the order in which the script made the controls.
    user_selects(child<py::gui::py_combo_box>(0), wxEVT_COMBOBOX, 1);
    user_selects(child<wxListBox>(1), wxEVT_LISTBOX, 1);
    user_selects(child<wxRadioBox>(2), wxEVT_RADIOBOX, 1);
    // Each handler receives the control as its script class and already reads the new index from
    // it.
    EXPECT_EQ(value("kept['seen']"), "[('combo_box', 1), ('list_box', 1), ('radio_box', 1)]");
}

// Picks through the combo box's own input, as the toolkit turns them into its event:
// an arrow key on the closed box and a click in its popped-up list.
TEST_F(items_ctrl_test, a_pick_in_the_combo_box_runs_each_handler_once_with_the_new_index)
{
    ASSERT_FALSE(run("kept['seen'] = []\n"
                     "kept['c'] = combo_box.new(host, ['a', 'b', 'c'])\n"
                     "kept['c'].connect_selection_changed(lambda c: kept['seen'].append(c.selected_index))\n"
                     "kept['c'].selected_index = 0\n").raised);
    auto* combo = child<py::gui::py_combo_box>();
    ASSERT_NE(combo, nullptr);
    // On the closed box the down key moves the selection from index 0 to 1.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(combo);
    combo->HandleWindowEvent(down);
    pump_events();
    EXPECT_EQ(value("(kept['seen'], kept['c'].selected_item)"), "([1], 'b')");

    combo->Popup();
    pump_events();
    auto* list = dynamic_cast<wxVListBox*>(combo->GetPopupControl()->GetControl());
    ASSERT_NE(list, nullptr);
    // Four pixels in from the corner puts the pointer inside the third row and not on its edge.
    // The list has to be popped up first, since its rows are laid out only then.
    const wxPoint on_last = list->GetItemRect(2).GetPosition() + wxPoint(4, 4);
    // The order is that of a real click: the pointer comes onto the row, then the button goes down
    // and up.
    for (const wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent mouse(type);
        mouse.SetPosition(on_last);
        mouse.SetEventObject(list);
        list->HandleWindowEvent(mouse);
    }
    pump_events();
    // Two picks have left two entries, so neither was reported twice.
    EXPECT_EQ(value("(kept['seen'], kept['c'].selected_item)"), "([1, 2], 'c')");
}

TEST_F(items_ctrl_test, a_selection_event_stops_at_the_control)
{
    int reached = 0;
    // Command events go up to the parent unless something stops them, so without that this counter
    // would reach 1. No script handler is connected here, which shows that the event stops even
    // then.
    host_->Bind(wxEVT_COMBOBOX, [&reached](wxCommandEvent&) { ++reached; });
    ASSERT_FALSE(run("combo_box.new(host, ['a', 'b'])").raised);
    user_selects(child<py::gui::py_combo_box>(), wxEVT_COMBOBOX, 1);
    EXPECT_EQ(reached, 0);
}

namespace items_ctrl_test_detail {

// What the window shows on the screen now, its pixels read back from the display.
wxImage shown(wxWindow* window)
{
    // Refresh only marks the window for painting and Update paints it at once. The events are
    // pumped after that, so the display has caught up before its pixels are copied.
    window->Refresh();
    window->Update();
    pump_events();
    const wxSize size = window->GetSize();
    // This context covers the whole window with its borders, which matches the size taken from
    // GetSize.
    wxWindowDC from(window);
    wxBitmap shot(size);
    wxMemoryDC to(shot);
    to.Blit(0, 0, size.x, size.y, &from, 0, 0);
    // The bitmap has to be released from the memory context before it is converted.
    to.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

bool same_pixels(const wxImage& a, const wxImage& b)
{
    // The sizes are compared first because std::equal reads as many bytes from b as a has, three
    // for each pixel.
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

// The share of the pixels of `area` that have about the colour.
double share_of(const wxImage& image, const wxRect& area, const wxColour& colour)
{
    // A pixel counts when its three channel differences add up to less than 48: differences of 20,
    // 20 and 7 count, three of 16 don't.
    int near = 0;
    // GetBottom and GetRight name the last row and column inside the area, and the loops stop
    // before them. An area of 10 by 5 gives 9 * 4 = 36 pixels, which is what the division below
    // uses. The max there avoids dividing by 0 when the area is one pixel wide or high.
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x)
            near += std::abs(image.GetRed(x, y) - colour.Red()) + std::abs(image.GetGreen(x, y) - colour.Green()) +
                        std::abs(image.GetBlue(x, y) - colour.Blue()) <
                    48;
    return static_cast<double>(near) / std::max(1, (area.width - 1) * (area.height - 1));
}

} // namespace items_ctrl_test_detail

// The combo box's size request fits its longest item, after every change of the items,
// as a list box beside it in the same sizer does.
TEST_F(items_ctrl_test, a_combo_box_is_as_wide_as_its_longest_item)
{
    ASSERT_FALSE(run("kept['c'] = combo_box.new(host, ['short', 'a rather long item of text'])\n"
                     "kept['l'] = list_box.new(host, ['short', 'a rather long item of text'])\n"
                     "s = box_sizer.new(orientation.horizontal)\n"
                     "s.add(kept['c'])\n"
                     "s.add(kept['l'])\n"
                     "host.set_sizer(s)\n"
                     "host.fit()\n").raised);
    auto* combo = child<py::gui::py_combo_box>();
    ASSERT_NE(combo, nullptr);
    // The least width that shows a text in full: the text in the control's own font plus the
    // drop-down button.
    const auto fits = [combo](const char* text) {
        return combo->GetTextExtent(wxString::FromUTF8(text)).x + combo->GetButtonSize().x;
    };
    // This is the width after the sizer's layout, so the size request has really been used and not
    // only computed.
    EXPECT_GE(std::stoi(value("kept['c'].size.width")), fits("a rather long item of text"));
    // The upper bound catches a request that is far too wide, which the check above would let
    // through.
    EXPECT_LT(combo->GetBestSize().x, 2 * fits("a rather long item of text"));

    ASSERT_FALSE(run("kept['c'].items = ['x']").raised);
    // The toolkit keeps a best size once it is computed, so a smaller value here shows that the
    // change of items made it compute a new one. Renaming a single item below has to do the same.
    const int narrow = combo->GetBestSize().x;
    EXPECT_LT(narrow, fits("a rather long item of text"));
    ASSERT_FALSE(run("kept['c'].item(0, 'an even longer item than the long one before')").raised);
    EXPECT_GE(combo->GetBestSize().x, fits("an even longer item than the long one before"));
}

// The closed field as the toolkit's drop-down choice draws it: the selected text in
// the field's own colours with a focus frame, never a field filled with the selection
// colour, and always the selected item's current text.
TEST_F(items_ctrl_test, a_combo_box_field_shows_its_text_in_its_own_colours)
{
    namespace detail = items_ctrl_test_detail;
    // The second box is there to hold the focus while the first is drawn without it. It sits at y
    // = 60, clear of the first one.
    ASSERT_FALSE(run("kept['c'] = combo_box.new(host, ['i', 'j'])\n"
                     "kept['c'].size = size(200, -1)\n"
                     "kept['o'] = combo_box.new(host, ['i', 'j'])\n"
                     "kept['o'].pos = point(0, 60)\n").raised);
    auto* combo = child<py::gui::py_combo_box>();
    ASSERT_NE(combo, nullptr);
    // The frame has to be the active window before one of its controls can get the keyboard focus.
    frame_->Raise();
    child<py::gui::py_combo_box>(1)->SetFocus();
    pump_events(10);
    const wxImage unfocused = detail::shown(combo);
    combo->SetFocus();
    // The focus arrives through events, so the test waits for it. Without it the pictures below
    // would show the unfocused field and prove nothing.
    ASSERT_TRUE(pump_until([combo] { return combo->ShouldDrawFocus(); }));
    const wxRect field = combo->GetTextRect();
    const wxColour selection = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxImage empty = detail::shown(combo);
    // Nothing is selected yet, so this is the focused field without text. A field filled with the
    // selection colour would come out near 1, and a few similar pixels stay under a tenth.
    EXPECT_LT(detail::share_of(empty, field, selection), 0.1);
    EXPECT_FALSE(detail::same_pixels(empty, unfocused)) << "the focus does not show";

    ASSERT_FALSE(run("kept['c'].selected_index = 0").raised);
    // The same limit with a text in the field.
    EXPECT_LT(detail::share_of(detail::shown(combo), field, selection), 0.1);

    // Renamed in place, the field shows what selecting the renamed item afresh shows.
    ASSERT_FALSE(run("kept['c'].item(0, 'WWWWWWWW')").raised);
    // Item 0 is the selected one, so its new text should be in the field without another
    // selection.
    const wxImage renamed = detail::shown(combo);
    // Going to the other item and back makes the field take the text anew, which gives the picture
    // to compare with.
    ASSERT_FALSE(run("kept['c'].selected_index = 1\n"
                     "kept['c'].selected_index = 0\n").raised);
    const wxImage selected_afresh = detail::shown(combo);
    EXPECT_TRUE(detail::same_pixels(renamed, selected_afresh)) << "the field does not show the new text";
    EXPECT_EQ(to_std_string(combo->GetValue()), "WWWWWWWW");
    // Only when the variable is set: its value names the file into which ImageMagick's import
    // writes a picture of the whole screen.
    if (const char* shot = std::getenv("PELARN_SCREENSHOT")) {
        EXPECT_EQ(std::system(("import -window root " + std::string(shot)).c_str()), 0);
    }
}

} // namespace pelarn::test
