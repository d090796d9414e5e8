// Every member of the items controls, dialogs, notebooks, trees and sizers used on
// a window (or sizer) that has gone raises a clear Python error, and so does every
// factory given a parent that has gone.
#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "python/gui/window_deletion.h"

namespace pelarn::test {

// Two fragments of Python source. The test pastes make after "kept['w'] = ", so it has to be a
// single expression, while statement runs as written and may be a read, a call or an assignment.
// Only pointers are held, so the text must outlive the tests, as string literals do.
struct dead_member {
    const char* make;       // kept['w'] = ...
    // A bare attribute such as kept['w'].items is enough to test a property, because evaluating it
    // runs the getter.
    const char* statement;  // uses kept['w'] after it has been deleted
};

// The four instantiations below share this one test body. A new member is covered by adding a row
// to one of them, with no new code.
class destroyed_window_members_test : public gui_script_test, public ::testing::WithParamInterface<dead_member> {};

// Works in two scripts with the destruction between them: the first makes the window and asks for
// its deletion, the second uses the Python object that is left. The dictionary kept carries that
// object from one to the other.
TEST_P(destroyed_window_members_test, raise_the_deleted_window_error)
{
    // The panel, sizer and tree item id exist for every row, whether it uses them or not. The
    // panel and sizer stay alive, so a row that passes them to a dead window has only that window
    // to complain about.
    const gui_script_result made = run(std::string("kept['w'] = ") + GetParam().make +
                                       "\n"
                                       "kept['p'] = panel.new(host)\n"
                                       "kept['s'] = box_sizer.new(orientation.vertical)\n"
                                       "kept['i'] = tree_item_id()\n"
                                       "kept['w'].delete()\n");
    // Stops here if the setup failed. Otherwise kept['w'] might be missing, and the statement
    // would fail for a reason that has nothing to do with a deleted window.
    ASSERT_FALSE(made.raised) << made.err;
    // Both steps come after the script has returned and before the statement runs: the events are
    // handled first, then the windows marked by delete() are destroyed.
    pump_events();
    py::gui::destroy_deleted_windows();
    // The whole text is compared, exception type included, so an AttributeError, a TypeError or a
    // differently worded RuntimeError fails the row. The wording is the same for each window
    // class.
    EXPECT_EQ(without_source(raised_by(GetParam().statement)), "RuntimeError: the real window of the proxy has been deleted!")
        << GetParam().statement;
    // Unlike the members in the rows, is_alive must still answer on a dead window, so that a
    // script can ask before using it. The check above does not end the test, so this one runs even
    // when the message was wrong.
    EXPECT_EQ(value("kept['w'].is_alive"), "False");
}

// The single item makes index 0 and the text 'a' valid choices on a live control, so the rows that
// select them have no other reason to fail.
const char* const dead_combo = "combo_box.new(host, ['a'])";
const char* const dead_list = "list_box.new(host, ['a'])";
const char* const dead_radio = "radio_box.new(host, 'r', ['a'])";
// Made without a parent, unlike the other windows here, which are created inside host.
const char* const dead_dialog = "dialog.new()";
const char* const dead_book = "notebook.new(host)";
const char* const dead_tree = "tree_ctrl.new(host)";
const char* const dead_panel = "panel.new(host)";

// A property's getter and setter are tried in separate rows, since each has to notice the dead
// window itself. For the second row the setup runs kept['w'] = combo_box.new(host, ['a']) and the
// statement is then kept['w'].items = []. Connecting a handler must raise at once, not wait for an
// event that can't come.
INSTANTIATE_TEST_SUITE_P(
    items_controls, destroyed_window_members_test,
    ::testing::Values(
        dead_member{dead_combo, "kept['w'].items"}, dead_member{dead_combo, "kept['w'].items = []"},
        dead_member{dead_combo, "kept['w'].selected_item"}, dead_member{dead_combo, "kept['w'].selected_item = 'a'"},
        dead_member{dead_combo, "kept['w'].selected_index"}, dead_member{dead_combo, "kept['w'].selected_index = 0"},
        dead_member{dead_combo, "kept['w'].item(0)"}, dead_member{dead_combo, "kept['w'].item(0, 'x')"},
        dead_member{dead_combo, "kept['w'].item_count"}, dead_member{dead_combo, "kept['w'].connect_selection_changed(print)"},
        dead_member{dead_list, "kept['w'].selected_indices"}, dead_member{dead_list, "kept['w'].selected_indices = [0]"},
        dead_member{dead_list, "kept['w'].selected_items"}, dead_member{dead_list, "kept['w'].connect_selection_changed(print)"},
        dead_member{dead_list, "kept['w'].items"}, dead_member{dead_radio, "kept['w'].label"},
        dead_member{dead_radio, "kept['w'].label = 'x'"}, dead_member{dead_radio, "kept['w'].items = ['a']"},
        dead_member{dead_radio, "kept['w'].connect_selection_changed(print)"},
        dead_member{dead_radio, "kept['w'].size"}));

// The notebook never gets a page, so delete_page(0) and page_text(0) also show that the dead
// window is reported ahead of a bad index. Likewise show_modal() has to raise before it starts
// waiting for the user.
INSTANTIATE_TEST_SUITE_P(
    dialogs_and_notebooks, destroyed_window_members_test,
    ::testing::Values(
        dead_member{dead_dialog, "kept['w'].show_modal()"}, dead_member{dead_dialog, "kept['w'].end_modal(1)"},
        dead_member{dead_dialog, "kept['w'].return_code"}, dead_member{dead_dialog, "kept['w'].is_modal"},
        dead_member{dead_dialog, "kept['w'].title"}, dead_member{dead_dialog, "kept['w'].title = 'x'"},
        dead_member{dead_dialog, "kept['w'].set_sizer(kept['s'])"},
        dead_member{dead_book, "kept['w'].add_page(kept['p'], 'x')"},
        dead_member{dead_book, "kept['w'].insert_page(0, kept['p'], 'x')"},
        dead_member{dead_book, "kept['w'].delete_page(0)"}, dead_member{dead_book, "kept['w'].remove_page(0)"},
        dead_member{dead_book, "kept['w'].selected_index"}, dead_member{dead_book, "kept['w'].selected_index = 0"},
        dead_member{dead_book, "kept['w'].page_text(0)"}, dead_member{dead_book, "kept['w'].set_page_text(0, 'x')"},
        dead_member{dead_book, "kept['w'].page_count"}, dead_member{dead_book, "kept['w'].connect_page_changed(print)"}));

// kept['i'] is a default tree_item_id that no tree handed out, so the window has to be checked
// before the item is looked at. Member names must match the bound spelling exactly, collpase
// included: an unknown attribute gives an AttributeError and fails the row.
INSTANTIATE_TEST_SUITE_P(
    trees, destroyed_window_members_test,
    ::testing::Values(
        dead_member{dead_tree, "kept['w'].add_root('r')"}, dead_member{dead_tree, "kept['w'].add_item(kept['i'], 'x')"},
        dead_member{dead_tree, "kept['w'].insert_item(kept['i'], kept['i'], 'x')"},
        dead_member{dead_tree, "kept['w'].remove(kept['i'])"}, dead_member{dead_tree, "kept['w'].remove_all()"},
        dead_member{dead_tree, "kept['w'].remove_children(kept['i'])"}, dead_member{dead_tree, "kept['w'].count"},
        dead_member{dead_tree, "kept['w'].child_count(kept['i'], True)"}, dead_member{dead_tree, "kept['w'].root"},
        dead_member{dead_tree, "kept['w'].first_child(kept['i'])"}, dead_member{dead_tree, "kept['w'].last_child(kept['i'])"},
        dead_member{dead_tree, "kept['w'].next_sibling(kept['i'])"}, dead_member{dead_tree, "kept['w'].prev_sibling(kept['i'])"},
        dead_member{dead_tree, "kept['w'].parent_item(kept['i'])"}, dead_member{dead_tree, "kept['w'].item_text(kept['i'])"},
        dead_member{dead_tree, "kept['w'].set_item_text(kept['i'], 'x')"},
        dead_member{dead_tree, "kept['w'].select(kept['i'], True)"}, dead_member{dead_tree, "kept['w'].is_selected(kept['i'])"},
        dead_member{dead_tree, "kept['w'].selection"}, dead_member{dead_tree, "kept['w'].selections"},
        dead_member{dead_tree, "kept['w'].is_expanded(kept['i'])"}, dead_member{dead_tree, "kept['w'].is_visible(kept['i'])"},
        dead_member{dead_tree, "kept['w'].expand(kept['i'])"}, dead_member{dead_tree, "kept['w'].collpase(kept['i'])"},
        dead_member{dead_tree, "kept['w'].expand_children(kept['i'])"},
        dead_member{dead_tree, "kept['w'].collapse_children(kept['i'])"}, dead_member{dead_tree, "kept['w'].expand_all()"},
        dead_member{dead_tree, "kept['w'].collapse_all()"}, dead_member{dead_tree, "kept['w'].ensure_visible(kept['i'])"},
        dead_member{dead_tree, "kept['w'].connect_item_collapsed(print)"},
        dead_member{dead_tree, "kept['w'].connect_item_expanded(print)"},
        dead_member{dead_tree, "kept['w'].connect_selection_changed(print)"}));

// Here the dead panel is mostly a parent or an argument, and the object called is alive. Replace
// is tried with it in either position. Neither panel was ever added to kept['s'], so the expected
// error must win over any answer that the window isn't in the sizer.
INSTANTIATE_TEST_SUITE_P(
    parents_and_window_arguments, destroyed_window_members_test,
    ::testing::Values(
        dead_member{dead_panel, "combo_box.new(kept['w'], ['a'])"}, dead_member{dead_panel, "list_box.new(kept['w'])"},
        dead_member{dead_panel, "radio_box.new(kept['w'], 'r', ['a'])"}, dead_member{dead_panel, "notebook.new(kept['w'])"},
        dead_member{dead_panel, "tree_ctrl.new(kept['w'])"},
        dead_member{dead_panel, "static_box_sizer.new(orientation.vertical, kept['w'], 'x')"},
        dead_member{dead_panel, "kept['s'].add(kept['w'])"}, dead_member{dead_panel, "kept['s'].insert(0, kept['w'])"},
        dead_member{dead_panel, "kept['s'].detach(kept['w'])"}, dead_member{dead_panel, "kept['s'].show(kept['w'])"},
        dead_member{dead_panel, "kept['s'].hide(kept['w'])"}, dead_member{dead_panel, "kept['s'].is_shown(kept['w'])"},
        dead_member{dead_panel, "kept['s'].replace(kept['w'], kept['p'])"},
        dead_member{dead_panel, "kept['s'].replace(kept['p'], kept['w'])"}, dead_member{dead_panel, "kept['s'].fit(kept['w'])"},
        dead_member{dead_panel, "kept['s'].set_size_hints(kept['w'])"},
        dead_member{dead_panel, "notebook.new(host).add_page(kept['w'], 'x')"},
        dead_member{dead_panel, "kept['w'].set_sizer(kept['s'])"}));

// A sizer that has gone, as the object used and as an argument.
class destroyed_sizer_members_test : public gui_script_test, public ::testing::WithParamInterface<const char*> {};

// No events are pumped and no deleted windows are destroyed here: the sizer must count as gone as
// soon as the setup script ends.
TEST_P(destroyed_sizer_members_test, raise_the_deleted_sizer_error)
{
    // The sizer becomes item 0 of kept['o'], and remove(0) destroys it along with its entry,
    // leaving kept['s'] without a real sizer. A flex_grid_sizer is used because it has the grid
    // and growable members as well as the general ones, so one setup serves all rows.
    ASSERT_FALSE(run("kept['s'] = flex_grid_sizer.new(2, 2, 0, 0)\n"
                     "kept['p'] = panel.new(host)\n"
                     "kept['o'] = box_sizer.new(orientation.vertical)\n"
                     "kept['o'].add(kept['s'])\n"
                     "kept['o'].remove(0)\n").raised);
    EXPECT_EQ(without_source(raised_by(GetParam())), "RuntimeError: the real sizer of the proxy has been deleted!") << GetParam();
}

// Overloads get a row each: add takes a window, a width and height, or another sizer. In the rows
// called on kept['o'] or kept['p'] the dead sizer is the argument. By then kept['o'] is empty, so
// is_shown(kept['s']) must raise the error and not just answer False.
INSTANTIATE_TEST_SUITE_P(
    sizers, destroyed_sizer_members_test,
    ::testing::Values("kept['s'].add(kept['p'])", "kept['s'].add(1, 1)", "kept['s'].add(kept['o'])",
                      "kept['s'].insert(0, kept['p'])", "kept['s'].insert(0, 1, 1)", "kept['s'].clear()",
                      "kept['s'].detach(0)", "kept['s'].detach(kept['p'])", "kept['s'].remove(0)",
                      "kept['s'].replace(kept['p'], kept['p'])", "kept['s'].show(0)", "kept['s'].hide(0)",
                      "kept['s'].is_shown(0)", "kept['s'].layout()", "kept['s'].fit(kept['p'])",
                      "kept['s'].set_size_hints(kept['p'])", "kept['s'].set_dimension(0, 0, 1, 1)", "kept['s'].size",
                      "kept['s'].pos", "kept['s'].min_size", "kept['s'].min_size = size(1, 1)", "kept['s'].cols",
                      "kept['s'].rows = 1", "kept['s'].hgap", "kept['s'].vgap = 1", "kept['s'].add_growable_col(0, 1)",
                      "kept['s'].remove_growable_row(0)", "kept['s'].flexible_direction",
                      "kept['s'].non_flexible_grow_mode = flex_sizer_grow_mode.all", "kept['o'].add(kept['s'])",
                      "kept['o'].detach(kept['s'])", "kept['o'].remove(kept['s'])", "kept['o'].is_shown(kept['s'])",
                      "kept['o'].show(kept['s'])", "kept['o'].replace(kept['s'], box_sizer.new(orientation.vertical))",
                      "kept['p'].set_sizer(kept['s'])"));

} // namespace pelarn::test
