// A script builds a window out of every simple and value control, and real input
// (the X test extension through wxUIActionSimulator) drives it: the handlers see
// what the user did. With PELARN_SCREENSHOT set to a file name, the screen is saved
// there once the window is built, for a person to look at. The list, combo box and
// tree get clicks of their own: their selection handlers run for what the user
// changed, and for nothing else.
#include <cstdlib>
#include <string>

#include <wx/listbox.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include "python/gui/button_proxy.h"
#include "python/gui/check_box_proxy.h"
#include "python/gui/combo_box_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/number_box_proxy.h"
#include "python/gui/text_box_proxy.h"
#include "python/gui/tree_ctrl_proxy.h"

namespace pelarn::test {

namespace script_window_input_test_detail {

const char* const build_script = R"(from pelarn_api import color, uv, vector
seen = kept.setdefault('seen', [])
host.size = size(620, 460)
box = static_box.new(host, 'Script controls')
box.pos = point(8, 4)
box.size = size(604, 448)
def place(window, x, y, width=-1):
    window.pos = point(x, y)
    if width > 0:
        window.size = size(width, window.size.height)
    return window
place(static_text.new(host, 'Name'), 24, 34)
name = place(text_box.new(host), 130, 28, 200)
name.connect_text_changed(lambda t: seen.append(('text', t.text)))
go = place(button.new(host, 'Go'), 350, 28)
go.connect_clicked(lambda b: seen.append(('clicked', b.label)))
snap = place(check_box.new(host, 'Snap to grid'), 24, 80)
snap.connect_checked(lambda c: seen.append(('checked', c.checked)))
place(static_text.new(host, 'Count'), 24, 122)
count = place(number_box.new(host), 130, 116)
count.connect_value_changed(lambda n: seen.append(('number', round(n.value, 2))))
place(static_text.new(host, 'Strength'), 24, 166)
strength = place(slider_number_box.new(host), 130, 160)
strength.value = 0.4
place(static_text.new(host, 'UV'), 24, 214)
place(uv_box.new(host), 130, 208).value = uv(0.25, 0.75)
place(static_text.new(host, 'Position'), 24, 262)
place(vector_box.new(host), 130, 256).value = vector(1, 2, 3)
place(static_text.new(host, 'Colour'), 24, 310)
place(color_box.new(host), 130, 306, 60).color = color(0.9, 0.4, 0.1)
bar = place(progress_bar.new(host), 24, 350, 400)
bar.value = 60
inner = place(panel.new(host), 24, 390)
inner.size = size(300, 40)
place(static_text.new(inner, 'A panel of its own'), 4, 8)
kept['name'] = name
)";

// The centre of a window in screen coordinates.
wxPoint centre_of(wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}

void click_at(const wxPoint& screen)
{
    wxUIActionSimulator input;
    input.MouseMove(screen);
    pump_events(3);
    input.MouseClick();
    pump_events(5);
}

void click_at(wxWindow* window) { click_at(centre_of(window)); }

// The middle of row `row` of a list box, in screen coordinates, found by its hit test.
wxPoint row_of(const wxListBox& list, int row)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < list.GetClientSize().y; ++y) {
        if (list.HitTest(wxPoint(8, y)) != row) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    EXPECT_GE(top, 0) << "row " << row << " is not in view";
    return list.ClientToScreen(wxPoint(8, (top + bottom) / 2));
}

} // namespace script_window_input_test_detail

using script_window_input_test = gui_script_test;

TEST_F(script_window_input_test, handlers_see_what_the_user_does)
{
    namespace detail = script_window_input_test_detail;
    namespace gui = py::gui;
    frame_->SetSize(660, 520);
    const gui_script_result r = run(detail::build_script);
    ASSERT_FALSE(r.raised) << r.err;
    frame_->Raise();
    pump_events(20);
    if (const char* shot = std::getenv("PELARN_SCREENSHOT")) {
        EXPECT_EQ(std::system(("import -window root " + std::string(shot)).c_str()), 0);
    }

    gui::py_text_box* name = nullptr;
    gui::py_button* go = nullptr;
    gui::py_check_box* snap = nullptr;
    gui::py_number_box* count = nullptr;
    for (wxWindow* w : host_->GetChildren()) {
        if (auto* t = dynamic_cast<gui::py_text_box*>(w)) name = t;
        if (auto* b = dynamic_cast<gui::py_button*>(w)) go = b;
        if (auto* c = dynamic_cast<gui::py_check_box*>(w)) snap = c;
        if (auto* n = dynamic_cast<gui::py_number_box*>(w)) count = n;
    }
    ASSERT_TRUE(name && go && snap && count);

    detail::click_at(go);
    detail::click_at(snap);
    detail::click_at(name);
    wxUIActionSimulator input;
    input.Text("hi");
    pump_events(5);
    detail::click_at(count);
    input.Char(WXK_END);
    input.Text("7");
    input.Char(WXK_RETURN);
    pump_events(5);

    EXPECT_TRUE(pump_until([this] { return value("len(kept['seen']) >= 5") == "True"; }));
    EXPECT_EQ(value("kept['seen']"),
              "[('clicked', 'Go'), ('checked', True), ('text', 'h'), ('text', 'hi'), ('number', 7.0)]");
    EXPECT_EQ(value("kept['name'].text"), "hi");
}

// Single-choice lists select what the user clicks, and nothing when they take the
// keyboard focus: a shown window gives one of them the focus, a script gives it to
// the other, and the first click into a list is its first focus.
TEST_F(script_window_input_test, a_list_box_selects_only_what_the_user_clicks)
{
    namespace detail = script_window_input_test_detail;
    ASSERT_FALSE(run("kept['seen'] = []\n"
                     "for name, x in (('a', 0), ('b', 220)):\n"
                     "    l = list_box.new(host, ['a', 'b', 'c', 'd', 'e'])\n"
                     "    l.pos = point(x, 0)\n"
                     "    l.size = size(200, 160)\n"
                     "    l.connect_selection_changed(lambda l, name=name: kept['seen'].append((name, l.selected_index)))\n"
                     "    kept[name] = l\n").raised);
    auto* a = child<wxListBox>(0);
    auto* b = child<wxListBox>(1);
    ASSERT_TRUE(a && b);
    frame_->Raise();
    pump_events(10);
    b->SetFocus();
    ASSERT_TRUE(pump_until([b] { return b->HasFocus(); }));
    pump_events(10);
    EXPECT_EQ(value("(kept['a'].selected_index, kept['b'].selected_index, kept['seen'])"), "(-1, -1, [])");

    detail::click_at(detail::row_of(*a, 3));
    EXPECT_TRUE(pump_until([this] { return value("len(kept['seen'])") != "0"; }));
    pump_events();
    EXPECT_EQ(value("(kept['a'].selected_index, kept['b'].selected_index, kept['seen'])"), "(3, -1, [('a', 3)])");
}

// Picks in the combo box's drop-down: a new item runs the handlers once, the item
// already shown runs none.
TEST_F(script_window_input_test, a_combo_box_pick_runs_the_handlers_when_it_changes_the_selection)
{
    namespace detail = script_window_input_test_detail;
    ASSERT_FALSE(run("kept['seen'] = []\n"
                     "c = combo_box.new(host, ['a', 'b', 'c'])\n"
                     "c.pos = point(20, 20)\n"
                     "c.connect_selection_changed(lambda c: kept['seen'].append(c.selected_index))\n"
                     "kept['c'] = c\n").raised);
    auto* combo = child<py::gui::py_combo_box>();
    ASSERT_NE(combo, nullptr);
    frame_->Raise();
    pump_events(10);
    const auto pick = [combo](int item) {
        detail::click_at(combo);
        ASSERT_TRUE(pump_until([combo] { return combo->IsPopupShown(); }));
        auto* rows = dynamic_cast<wxVListBox*>(combo->GetPopupControl()->GetControl());
        ASSERT_NE(rows, nullptr);
        pump_events();
        const wxRect row = rows->GetItemRect(static_cast<std::size_t>(item));
        detail::click_at(rows->ClientToScreen(row.GetPosition() + wxPoint(row.width / 2, row.height / 2)));
        ASSERT_TRUE(pump_until([combo] { return !combo->IsPopupShown(); }));
        pump_events();
    };
    pick(2);
    EXPECT_EQ(value("(kept['c'].selected_index, kept['seen'])"), "(2, [2])");
    pick(2);
    EXPECT_EQ(value("(kept['c'].selected_index, kept['seen'])"), "(2, [2])");
    pick(0);
    EXPECT_EQ(value("(kept['c'].selected_index, kept['seen'])"), "(0, [2, 0])");
    // An item the script selected is no news to the user either.
    ASSERT_FALSE(run("kept['c'].selected_index = 1").raised);
    pick(1);
    EXPECT_EQ(value("(kept['c'].selected_index, kept['seen'])"), "(1, [2, 0])");
}

// A tree made for multiple selection: a script setting one item's state runs no
// handler, a user's click does.
TEST_F(script_window_input_test, a_multiple_tree_runs_the_handlers_for_clicks_only)
{
    namespace detail = script_window_input_test_detail;
    ASSERT_FALSE(run("kept['seen'] = []\n"
                     "t = tree_ctrl.new(host, multiple=True)\n"
                     "t.size = size(200, 200)\n"
                     "R = t.add_root('R')\n"
                     "C = t.add_item(R, 'C')\n"
                     "D = t.add_item(R, 'D')\n"
                     "t.expand(R)\n"
                     "t.connect_selection_changed(lambda tree, item: kept['seen'].append(tree.item_text(item)))\n"
                     "t.select(C, True)\n"
                     "t.select(D, True)\n"
                     "t.select(C, False)\n"
                     "kept.update(t=t, D=D)\n").raised);
    EXPECT_EQ(value("([kept['t'].item_text(i) for i in kept['t'].selections], kept['seen'])"), "(['D'], [])");
    auto* tree = child<py::gui::py_tree_ctrl>();
    ASSERT_NE(tree, nullptr);
    frame_->Raise();
    pump_events(10);
    wxTreeItemIdValue cookie;
    const wxTreeItemId c = tree->GetFirstChild(tree->GetFirstChild(tree->GetRootItem(), cookie), cookie);
    wxRect text;
    ASSERT_TRUE(tree->GetBoundingRect(c, text, true));
    detail::click_at(tree->ClientToScreen(text.GetPosition() + wxPoint(text.width / 2, text.height / 2)));
    EXPECT_TRUE(pump_until([this] { return value("len(kept['seen'])") != "0"; }));
    EXPECT_EQ(value("([kept['t'].item_text(i) for i in kept['t'].selections], kept['seen'])"), "(['C'], ['C'])");
}

} // namespace pelarn::test
