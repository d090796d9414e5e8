// A script builds a dialog with every kind of control laid out by every kind of
// sizer, the user fills it in (input as the toolkit delivers it), and the script's
// handlers see the values; then a modal run of the same dialog is ended by a timer.
// With PELARN_SCREENSHOT_DIR set, the shown dialog is saved there as
// "script_dialog.png" for a look.
#include <cstdlib>
#include <string>

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/treectrl.h>

#include "python/gui/button_proxy.h"
#include "python/gui/check_box_proxy.h"
#include "python/gui/combo_box_proxy.h"
#include "python/gui/dialog_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/number_box_proxy.h"
#include "python/gui/script_main_window.h"
#include "python/gui/text_box_proxy.h"
#include "python/gui/window_deletion.h"
#include "python/script_integer_caster.h"

namespace pelarn::test {

namespace script_dialog_end_to_end_detail {

// The first window of the class in the window's subtree.
template <class Window>
Window* find_first(wxWindow* window)
{
    // The window itself is tried before its children, and children come in creation order. Where a
    // class occurs more than once, the script's order of creation therefore decides which control
    // a test gets. The dynamic cast also accepts derived classes.
    if (auto* found = dynamic_cast<Window*>(window)) return found;
    for (wxWindow* child : window->GetChildren()) {
        if (Window* found = find_first<Window>(child)) return found;
    }
    // Ends the search of this subtree only; the caller goes on with the next sibling. At the top
    // it means no such window, and the result must not be used.
    return nullptr;
}

// Stands in for the user's click where changing the control from code sends no event. The
// control's state must be set first, since the script's handlers read it from the control while
// this call runs.
void send_command(wxWindow* control, wxEventType type, int value = 0)
{
    wxCommandEvent event(type, control->GetId());
    // A real command event names its control as the source, so a handler that asks for the event
    // object finds it here too.
    event.SetEventObject(control);
    event.SetInt(value);
    control->HandleWindowEvent(event);
}

// Only builds the dialog and leaves it hidden. The dialog and the dictionary that the handlers
// fill are stored in "kept", through which later scripts in the same test reach them. The Apply
// handler takes a snapshot of the controls' values, while the other handlers each record their own
// change.
const char* const build_dialog = R"(
d = dialog.new()
d.title = 'Script dialog'
seen = {}
kept.update(d=d, seen=seen)

root = box_sizer.new(orientation.vertical)
fields = flex_grid_sizer.new(2, 6, 8)
fields.add_growable_col(1, 1)
name = text_box.new(d)
number = number_box.new(d)
slider = slider_number_box.new(d)
color = color_box.new(d)
vec = vector_box.new(d)
uvb = uv_box.new(d)
for label, control in (('Name', name), ('Number', number), ('Slider', slider), ('Colour', color),
                       ('Vector', vec), ('UV', uvb)):
    fields.add(static_text.new(d, label), 0, align.center_vertical)
    fields.add(control, 1, stretch.expand)
root.add(fields, 0, stretch.expand | border.all, 8)

choices = static_box_sizer.new(orientation.horizontal, d, 'Choices')
combo = combo_box.new(d, ['red', 'green', 'blue'])
lst = list_box.new(d, ['one', 'two', 'three'], multiple=True)
radio = radio_box.new(d, 'Size', ['small', 'large'])
choices.add(combo, 0, border.all, 4)
choices.add(lst, 1, stretch.expand | border.all, 4)
choices.add(radio, 0, border.all, 4)
root.add(choices, 0, stretch.expand | border.left | border.right, 8)

book = notebook.new(d)
tree_page = panel.new(book)
tree = tree_ctrl.new(tree_page)
top = tree.add_root('scene')
tree.add_item(top, 'mesh')
tree.add_item(top, 'light')
tree_sizer = box_sizer.new(orientation.vertical)
tree_sizer.add(tree, 1, stretch.expand)
tree_page.set_sizer(tree_sizer)
options = panel.new(book)
grid = grid_sizer.new(2, 4, 4)
check = check_box.new(options, 'Smooth')
progress = progress_bar.new(options)
grid.add(check)
grid.add(progress, 1, stretch.expand)
grid.add(static_box.new(options, 'Group'), 0, stretch.expand)
grid.add(40, 20)
options.set_sizer(grid)
book.add_page(tree_page, 'Tree')
book.add_page(options, 'Options')
book.min_size = size(300, 140)
root.add(book, 1, stretch.expand | border.all, 8)

buttons = box_sizer.new(orientation.horizontal)
apply = button.new(d, 'Apply')
buttons.add(apply)
buttons.add(10, 0, 1)
buttons.add(button.new(d, 'OK', id=gui_id.ok), 0, border.right, 4)
buttons.add(button.new(d, 'Cancel', id=gui_id.cancel))
root.add(buttons, 0, stretch.expand | border.all, 8)
d.set_sizer(root)

name.connect_text_changed(lambda t: seen.update(name=t.text))
number.connect_value_changed(lambda n: seen.update(number=n.value))
check.connect_checked(lambda c: seen.update(smooth=c.checked))
combo.connect_selection_changed(lambda c: seen.update(combo=c.selected_item))
lst.connect_selection_changed(lambda l: seen.update(listed=l.selected_items))
radio.connect_selection_changed(lambda r: seen.update(radio=r.selected_index))
book.connect_page_changed(lambda b: seen.update(pages=seen.get('pages', 0) + 1))
tree.connect_item_expanded(lambda t, i: seen.update(expanded=t.item_text(i)))
tree.connect_selection_changed(lambda t, i: seen.update(selected=t.item_text(i)))
def applied(b):
    progress.value = 50
    seen['applied'] = (name.text, check.checked, combo.selected_index, lst.selected_indices, radio.selected_item,
                       book.selected_index, tree.item_text(tree.selection), number.value, progress.value)
apply.connect_clicked(applied)
)";

} // namespace script_dialog_end_to_end_detail

class script_dialog_end_to_end_test : public main_window_script_test {
protected:
    static void screenshot(const std::string& name)
    {
        const char* folder = std::getenv("PELARN_SCREENSHOT_DIR");
        // Without the variable no command is run, so an ordinary test run needs neither the folder
        // nor the capture tool.
        if (!folder) return;
        // Captures the root window, that is the whole screen, so whatever covers the dialog would
        // be in the picture.
        const std::string command = std::string("import -window root ") + folder + "/" + name;
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};

TEST_F(script_dialog_end_to_end_test, handlers_see_what_the_user_entered)
{
    namespace detail = script_dialog_end_to_end_detail;
    const gui_script_result built = run(detail::build_dialog);
    ASSERT_FALSE(built.raised) << built.err;
    // Away from the frames, so that it stands out in a screenshot.
    ASSERT_FALSE(run("kept['d'].pos = point(700, 60)\n"
                     "kept['d'].shown = True\n").raised);
    pump_events(20);
    // The script's objects are not at hand in C++, so the dialog is found as a descendant of the
    // main window.
    auto* dialog = detail::find_first<py::gui::py_dialog>(main_);
    ASSERT_NE(dialog, nullptr);

    screenshot("script_dialog.png");

    // Growing the shown dialog makes the nested sizers lay everything out again before the input
    // starts.
    dialog->SetSize(dialog->GetSize() + wxSize(40, 20));
    auto* text = detail::find_first<py::gui::py_text_box>(dialog);
    // SetValue on a text control sends the text event itself, so the name handler runs without a
    // separate command.
    text->SetValue(wxT("sphere"));
    auto* number = detail::find_first<py::gui::py_number_box>(dialog);
    // ChangeValue sends no event, so the number is only text in the box until the Enter key below
    // commits it.
    number->ChangeValue(wxT("2.5"));
    wxKeyEvent enter(wxEVT_CHAR);
    // An event made by hand has no key in it; both codes are filled so that a handler may look at
    // either.
    enter.m_keyCode = WXK_RETURN;
    enter.m_uniChar = WXK_RETURN;
    enter.SetEventObject(number);
    number->HandleWindowEvent(enter);
    auto* check = detail::find_first<py::gui::py_check_box>(dialog);
    check->SetValue(true);
    detail::send_command(check, wxEVT_CHECKBOX, 1);
    // The drop-down keeps a selection of its own, so both it and the command event get row 2,
    // "blue". The reference cast throws if the popup is of another class.
    auto* combo = detail::find_first<py::gui::py_combo_box>(dialog);
    // A pick in the drop-down selects the drop-down's row.
    dynamic_cast<wxVListBoxComboPopup&>(*combo->GetPopupControl()).SetSelection(2);
    detail::send_command(combo, wxEVT_COMBOBOX, 2);
    auto* list = detail::find_first<wxListBox>(dialog);
    list->SetSelection(0);
    // The script made the list with multiple selection, so this adds row 2 to row 0. One event
    // after both is enough, as the handler reads the whole selection.
    list->SetSelection(2);
    detail::send_command(list, wxEVT_LISTBOX, 2);
    auto* radio = detail::find_first<wxRadioBox>(dialog);
    radio->SetSelection(1);
    detail::send_command(radio, wxEVT_RADIOBOX, 1);
    auto* book = detail::find_first<wxNotebook>(dialog);
    // A notebook reports page changes made by SetSelection. Going to the second page and back
    // gives at least two, and leaves index 0 for the Apply handler to read.
    book->SetSelection(1);
    book->SetSelection(0);
    auto* tree = detail::find_first<wxTreeCtrl>(dialog);
    // The script's top-level items hang under the tree's hidden root.
    wxTreeItemIdValue top_cookie;
    const wxTreeItemId scene = tree->GetFirstChild(tree->GetRootItem(), top_cookie);
    // Expand and SelectItem send their own tree events, so the handlers record "scene" and "mesh"
    // without send_command.
    tree->Expand(scene);
    wxTreeItemIdValue cookie;
    tree->SelectItem(tree->GetFirstChild(scene, cookie));
    pump_events();
    auto* apply = detail::find_first<py::gui::py_button>(dialog);
    // Apply is created before OK and Cancel and should be found first; the check stops the test if
    // another button is found instead.
    ASSERT_EQ(apply->GetLabel(), wxT("Apply"));
    detail::send_command(apply, wxEVT_BUTTON);
    pump_events(10);
    screenshot("script_dialog_filled.png");

    // Sorting makes the result independent of the order in which the handlers ran. The two keys
    // left out have checks of their own.
    EXPECT_EQ(value("sorted((k, v) for k, v in kept['seen'].items() if k not in ('pages', 'applied'))"),
              "[('combo', 'blue'), ('expanded', 'scene'), ('listed', ['one', 'three']), ('name', 'sphere'), "
              "('number', 2.5), ('radio', 1), ('selected', 'mesh'), ('smooth', True)]");
    EXPECT_EQ(value("kept['seen']['pages'] >= 2"), "True");
    // The snapshot in the handler's order: combo row 2, list rows 0 and 2, page 0, and the
    // progress value of 50 that the handler had just set.
    EXPECT_EQ(value("kept['seen']['applied']"), "('sphere', True, 2, [0, 2], 'large', 0, 'mesh', 2.5, 50)");

    // A modal run of the same dialog, ended by a timer once the user's values are in.
    const gui_script_result modal = run("d = kept['d']\n"
                                        "d.shown = False\n"
                                        "t = timer.new()\n"
                                        "def tick():\n"
                                        "    if d.is_modal:\n"
                                        "        kept['seen']['in_modal'] = kept['seen']['applied'][0]\n"
                                        "        d.end_modal(7)\n"
                                        "t.connect(tick)\n"
                                        "t.start(30, False)\n"
                                        "print(d.show_modal(), kept['seen']['in_modal'], end='')\n"
                                        "t.stop()\n"
                                        "d.delete()\n");
    // show_modal blocks inside the script until the timer calls end_modal. Ticks outside the modal
    // run are ignored through is_modal. The output joins the end code 7 and the name saved
    // earlier, which shows that the timer's handler ran during the modal run.
    ASSERT_FALSE(modal.raised) << modal.err;
    EXPECT_EQ(modal.out, "7 sphere");
    pump_events();
    // The script has called delete() on the dialog; deleted windows are destroyed here, so that
    // the search below must come back empty.
    py::gui::destroy_deleted_windows();
    EXPECT_EQ(detail::find_first<py::gui::py_dialog>(main_), nullptr);
}

} // namespace pelarn::test
