// Find and replace in the script panel's current tab, pressed as the user presses
// the dialog's buttons.
#include "python/gui/python_search_dialog.h"

#include <string>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>

#include "python/gui/python_panel.h"
#include "python/gui/python_text_ctrl.h"
#include "python/gui/script_panel_test.h"

namespace pelarn::test {
namespace {

using py::python_search_dialog;

// Searches and replaces in the script of a panel's current tab by clicking the buttons of its
// search dialog. SetUp opens the dialog on a new panel; a test then places text and a caret, fills
// the two boxes, presses a button and reads back the selection or the text. The caret or selection
// in the tab is the only starting point a press has, so it must be set before the press, and one
// press continues from what the previous one selected.
class python_search_dialog_test : public script_gui_test {
protected:
    void SetUp() override
    {
        script_gui_test::SetUp();
        panel = make_panel();
        dialog = panel->search_dialog();
        panel->show_search_dialog();
        pump_events();
    }

    void set_text(const wxString& text, long caret)
    {
        // Nothing is selected first, so the text goes in at the caret: call this once per test, on
        // the still empty tab.
        panel->current_script()->write_text(text);
        panel->current_script()->set_selection(caret, caret);
    }
    void search_for(const wxString& needle, const wxString& replacement = wxEmptyString)
    {
        // Filling the boxes does not touch their drop-down lists; a text is listed when a button
        // is pressed.
        dialog->search_box()->SetValue(needle);
        dialog->replace_box()->SetValue(replacement);
    }
    std::pair<long, long> selection() const
    {
        long from = 0, to = 0;
        panel->current_script()->get_selection(from, to);
        return {from, to};
    }
    wxString text() const { return panel->current_script()->text(); }
    void press(int id) { click(dialog, id); }

    py::python_panel* panel = nullptr;
    python_search_dialog* dialog = nullptr;
};

TEST_F(python_search_dialog_test, next_never_wraps_around_the_end)
{
    // The only "word" is at 0 to 4, behind the caret, so the caret has to stay at 10.
    set_text(wxT("word before the caret"), 10);
    search_for(wxT("word"));
    press(python_search_dialog::id_next);
    EXPECT_EQ(selection(), std::make_pair(10L, 10L));
}

TEST_F(python_search_dialog_test, next_twice_then_previous_walks_the_occurrences)
{
    // Occurrences start at 0, 3, 6 and 9. The caret at 1 is already past the start of the first,
    // so Next goes to 3.
    set_text(wxT("ab ab ab ab"), 1);
    search_for(wxT("ab"));
    press(python_search_dialog::id_next);
    EXPECT_EQ(selection(), std::make_pair(3L, 5L));
    press(python_search_dialog::id_next);
    EXPECT_EQ(selection(), std::make_pair(6L, 8L));
    press(python_search_dialog::id_previous);
    EXPECT_EQ(selection(), std::make_pair(3L, 5L));
}

TEST_F(python_search_dialog_test, previous_from_the_start_finds_only_the_occurrence_at_offset_zero)
{
    set_text(wxT("xy and xy"), 0);
    search_for(wxT("xy"));
    // The matches are at 0 and 7. From a selection starting at 0 there is nothing further back,
    // yet Previous must give the match at 0 and not wrap to the one at 7.
    for (long start : {0L, 1L}) {
        panel->current_script()->set_selection(start, start + 1);
        press(python_search_dialog::id_previous);
        EXPECT_EQ(selection(), std::make_pair(0L, 2L)) << "from " << start;
        // Found again from the selection it made.
        press(python_search_dialog::id_previous);
        EXPECT_EQ(selection(), std::make_pair(0L, 2L)) << "from " << start;
    }
}

TEST_F(python_search_dialog_test, ignore_case_finds_the_other_case)
{
    set_text(wxT("print(value)"), 0);
    search_for(wxT("VALUE"));
    press(python_search_dialog::id_next);
    EXPECT_EQ(selection(), std::make_pair(0L, 0L)) << "case-sensitive by default";
    // SetValue on a check box sends no event, so the dialog has to read the box at the press.
    dialog->ignore_case_box()->SetValue(true);
    press(python_search_dialog::id_next);
    EXPECT_EQ(selection(), std::make_pair(6L, 11L));
}

TEST_F(python_search_dialog_test, replace_first_selects_then_replaces_and_selects_the_next)
{
    set_text(wxT("a = old\nb = old\nc = old"), 0);
    search_for(wxT("old"), wxT("new"));
    press(python_search_dialog::id_replace);
    EXPECT_EQ(text(), wxT("a = old\nb = old\nc = old")) << "the first press only selects";
    EXPECT_EQ(selection(), std::make_pair(4L, 7L));
    // The selection now matches the needle, so this press replaces 4 to 7 and moves on to 12 to
    // 15.
    press(python_search_dialog::id_replace);
    EXPECT_EQ(text(), wxT("a = new\nb = old\nc = old"));
    EXPECT_EQ(selection(), std::make_pair(12L, 15L));
    EXPECT_TRUE(panel->current_script()->modified());
}

TEST_F(python_search_dialog_test, replace_all_from_the_middle_replaces_after_the_caret_as_one_step)
{
    set_text(wxT("x x x x"), 3);
    // The pause keeps the replacement out of the undo step that wrote the text; one undo then
    // takes back both replacements, at 4 and 6, and nothing else.
    advance_clock(5000);
    search_for(wxT("x"), wxT("yy"));
    press(python_search_dialog::id_replace_all);
    EXPECT_EQ(text(), wxT("x x yy yy"));
    ASSERT_TRUE(panel->current_script()->undo());
    EXPECT_EQ(text(), wxT("x x x x"));
}

TEST_F(python_search_dialog_test, replace_all_with_a_replacement_holding_the_needle_ends)
{
    set_text(wxT("a a a"), 0);
    search_for(wxT("a"), wxT("aa"));
    // The search must go on behind each inserted "aa"; resuming inside it would find the needle
    // again without end.
    press(python_search_dialog::id_replace_all);
    EXPECT_EQ(text(), wxT("aa aa aa"));
}

TEST_F(python_search_dialog_test, replace_all_with_ignore_case_replaces_every_case)
{
    set_text(wxT("Foo foo FOO"), 0);
    dialog->ignore_case_box()->SetValue(true);
    search_for(wxT("foo"), wxT("bar"));
    press(python_search_dialog::id_replace_all);
    EXPECT_EQ(text(), wxT("bar bar bar"));
}

TEST_F(python_search_dialog_test, the_boxes_keep_the_twenty_most_recent_texts)
{
    set_text(wxT("nothing to find"), 0);
    // None of these texts is found, but each is recorded. Of 0 to 24 the newest twenty remain, 24
    // down to 5.
    for (int i = 0; i < 25; ++i) {
        search_for(wxString::Format(wxT("text %d"), i));
        press(python_search_dialog::id_next);
    }
    wxComboBox* box = dialog->search_box();
    ASSERT_EQ(box->GetCount(), 20u);
    EXPECT_EQ(box->GetString(0), wxT("text 24"));
    EXPECT_EQ(box->GetString(19), wxT("text 5"));
    // A text already listed keeps the order.
    search_for(wxT("text 10"));
    press(python_search_dialog::id_previous);
    EXPECT_EQ(box->GetString(0), wxT("text 24"));
    EXPECT_EQ(box->GetCount(), 20u);
    EXPECT_EQ(box->GetValue(), wxT("text 10"));
    // Replace records both boxes.
    search_for(wxT("find"), wxT("seek"));
    press(python_search_dialog::id_replace);
    EXPECT_EQ(dialog->replace_box()->GetString(0), wxT("seek"));
    EXPECT_EQ(box->GetString(0), wxT("find"));
}

TEST_F(python_search_dialog_test, the_close_box_hides_it_and_the_texts_stay)
{
    search_for(wxT("kept"), wxT("also kept"));
    dialog->ignore_case_box()->SetValue(true);
    // Closing must hide the dialog and not destroy it: the same pointer and controls are used
    // below.
    dialog->Close();
    pump_events();
    EXPECT_FALSE(dialog->IsShown());
    panel->show_search_dialog();
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->search_box()->GetValue(), wxT("kept"));
    EXPECT_EQ(dialog->replace_box()->GetValue(), wxT("also kept"));
    EXPECT_TRUE(dialog->ignore_case_box()->GetValue());
}

TEST_F(python_search_dialog_test, without_a_tab_or_a_search_text_nothing_happens)
{
    set_text(wxT("abc"), 1);
    // An empty needle would match at every offset, so it has to be turned away before any search
    // or replacement.
    search_for(wxEmptyString, wxT("x"));
    press(python_search_dialog::id_next);
    press(python_search_dialog::id_replace_all);
    EXPECT_EQ(text(), wxT("abc"));
    EXPECT_EQ(selection(), std::make_pair(1L, 1L));
    modal_answers answers;
    // The written text makes the tab modified, so closing asks; the answer must be queued before
    // close().
    answers.message_answers = {wxID_NO};
    panel->close();
    ASSERT_EQ(panel->current_script(), nullptr);
    // With no current script the presses must do nothing to a text, but the needle is still
    // recorded.
    search_for(wxT("a"), wxT("b"));
    press(python_search_dialog::id_next);
    press(python_search_dialog::id_replace);
    press(python_search_dialog::id_replace_all);
    EXPECT_EQ(dialog->search_box()->GetString(0), wxT("a"));
}

} // namespace
} // namespace pelarn::test
