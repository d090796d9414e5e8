// One script tab: its text, indentation help, undo history and file.
#include "python/gui/python_text_ctrl.h"

#include <clocale>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <wx/notebook.h>

#include "python/gui/script_panel_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using py::python_text_ctrl;

// Edits a single script tab through key events and direct calls, then checks its text, selection,
// undo history, notebook caption and file. SetUp adds an empty tab, which the tests fill by typing
// or in one change. Time moves only by advance_clock as far as the tests are concerned, and it
// decides which changes join into one undo step, so a test that undoes just its last action first
// lets the clock run. Indentation width and auto-inserted lines are settings of the class, not of
// a tab, so a test that depends on one sets it before acting.
class python_text_ctrl_test : public script_gui_test {
protected:
    void SetUp() override
    {
        script_gui_test::SetUp();
        tab = add_tab();
    }

    // Puts the text in place as one change, the caret at the end.
    void fill(const wxString& text)
    {
        // Everything is selected first because write_text puts its text in place of the selection;
        // without this a second fill would add to the first.
        tab->set_selection(0, static_cast<long>(tab->text().length()));
        tab->write_text(text);
    }
    wxString caption() const
    {
        // The cast is unchecked and holds only while the tab is a direct page of the notebook.
        auto* notebook = static_cast<wxNotebook*>(tab->GetParent());
        return notebook->GetPageText(static_cast<size_t>(tab->page_index()));
    }
    std::pair<long, long> selection() const
    {
        long from = 0, to = 0;
        tab->get_selection(from, to);
        return {from, to};
    }
    // Undoes until nothing is left and returns the count. The tab is left at its oldest kept
    // state, which the caller may then inspect.
    int undo_steps()
    {
        int steps = 0;
        while (tab->undo()) ++steps;
        return steps;
    }

    python_text_ctrl* tab = nullptr;
};

TEST_F(python_text_ctrl_test, a_new_tab_on_a_fresh_configuration_is_empty_and_has_nothing_to_undo)
{
    EXPECT_EQ(tab->text(), wxString());
    EXPECT_FALSE(tab->modified());
    EXPECT_EQ(tab->file_name(), "");
    EXPECT_EQ(caption(), wxT("no name"));
    EXPECT_FALSE(tab->undo());
}

TEST_F(python_text_ctrl_test, a_new_tab_starts_with_the_auto_inserted_lines_and_the_caret_after_them)
{
    // The string is used when a tab is created, so the fixture's own tab is too early and a second
    // one is needed. The inserted lines are the starting state: neither a modification nor a step
    // to undo.
    python_text_ctrl::set_auto_inserted_string(wxT("import pelarn\nfrom pelarn.gui import *\n"));
    python_text_ctrl* second = add_tab();
    EXPECT_EQ(second->text(), wxT("import pelarn\nfrom pelarn.gui import *\n"));
    long from = 0, to = 0;
    second->get_selection(from, to);
    EXPECT_EQ(from, static_cast<long>(second->text().length()));
    EXPECT_EQ(to, from);
    EXPECT_FALSE(second->modified());
    EXPECT_FALSE(second->undo());
}

// A setting above zero is the number of blanks in one level; zero means a tab character.
struct tab_key_case {
    int setting;
    const char* inserted;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints.
void PrintTo(const tab_key_case& c, std::ostream* os) { *os << "setting " << c.setting; }

// The fixture already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class tab_key_test : public python_text_ctrl_test, public ::testing::WithParamInterface<tab_key_case> {};

TEST_P(tab_key_test, tab_without_a_selection_inserts_one_indent_unit)
{
    python_text_ctrl::set_indent_spaces(GetParam().setting);
    type(tab, wxT("x"));
    // With the caret moved before the x, the indent must appear in front of it, which shows that
    // it goes in at the caret.
    key(tab, WXK_LEFT);
    EXPECT_TRUE(key(tab, WXK_TAB)) << "the key is not passed on";
    EXPECT_EQ(tab->text(), wxString(GetParam().inserted) + wxT("x"));
    // With Shift too, when nothing is selected.
    key(tab, WXK_TAB, wxMOD_SHIFT);
    // Shift+Tab unindents only a selection. Here it inserts another unit, so with setting 4 the x
    // ends up behind eight blanks.
    EXPECT_EQ(tab->text(), wxString(GetParam().inserted) + GetParam().inserted + wxT("x"));
}

INSTANTIATE_TEST_SUITE_P(settings, tab_key_test,
                         ::testing::Values(tab_key_case{4, "    "}, tab_key_case{0, "\t"}, tab_key_case{2, "  "}));

TEST_F(python_text_ctrl_test, enter_after_a_colon_adds_one_level_even_with_blanks_after_the_colon)
{
    python_text_ctrl::set_indent_spaces(4);
    // The line has 15 characters, so the break ends at 16; the four copied blanks and four more
    // for the colon put the caret at 24.
    fill(wxT("    def f(x):  "));
    type(tab, wxT("\n"));
    EXPECT_EQ(tab->text(), wxT("    def f(x):  \n        "));
    EXPECT_EQ(selection(), std::make_pair(24L, 24L));
}

TEST_F(python_text_ctrl_test, enter_keeps_the_indentation_of_the_line_and_the_whole_break_is_one_step)
{
    fill(wxT("\tx = 1"));
    // Separates the break from the fill, so one undo must remove the line break together with the
    // copied tab character, and no more.
    advance_clock(5000);
    type(tab, wxT("\n"));
    EXPECT_EQ(tab->text(), wxT("\tx = 1\n\t"));
    ASSERT_TRUE(tab->undo());
    EXPECT_EQ(tab->text(), wxT("\tx = 1"));
}

TEST_F(python_text_ctrl_test, enter_inside_the_leading_blanks_copies_only_the_blanks_before_the_caret)
{
    python_text_ctrl::set_indent_spaces(4);
    fill(wxT("      y = 2:"));
    // Two blanks are before the caret and four after it. The new line gets two copied blanks in
    // front of the remaining four, so it has its six again.
    tab->set_selection(2, 2);
    type(tab, wxT("\n"));
    // The colon at the end of the line is after the caret: no level is added.
    EXPECT_EQ(tab->text(), wxT("  \n      y = 2:"));
}

TEST_F(python_text_ctrl_test, typed_text_and_line_breaks_build_an_indented_block)
{
    python_text_ctrl::set_indent_spaces(4);
    // Each line break in the typed text goes through the Enter handling: the first adds a level
    // after the colon, the second keeps the level of the print line.
    type(tab, wxT("for i in range(2):\nprint(i)\n"));
    EXPECT_EQ(tab->text(), wxT("for i in range(2):\n    print(i)\n    "));
}

TEST_F(python_text_ctrl_test, tab_over_lines_indents_each_selected_line_and_one_undo_restores_them)
{
    python_text_ctrl::set_indent_spaces(4);
    const wxString lines = wxT("one\ntwo\nthree\nfour\nfive");
    fill(lines);
    advance_clock(5000);
    // From the middle of line 2 to the middle of line 4.
    tab->set_selection(5, 16);
    key(tab, WXK_TAB);
    EXPECT_EQ(tab->text(), wxT("one\n    two\n    three\n    four\nfive"));
    // From the start of line 2 to the old end plus the twelve inserted blanks.
    EXPECT_EQ(selection(), std::make_pair(4L, 28L));
    // Three lines changed, but they must form one step; the clock was advanced so that the fill is
    // not undone with them.
    ASSERT_TRUE(tab->undo());
    EXPECT_EQ(tab->text(), lines);
}

TEST_F(python_text_ctrl_test, a_selection_that_ends_at_the_start_of_a_line_leaves_that_line)
{
    python_text_ctrl::set_indent_spaces(0);
    fill(wxT("a\nb\nc\nd\ne"));
    // From line 3 to the start of line 5.
    tab->set_selection(4, 8);
    key(tab, WXK_TAB);
    EXPECT_EQ(tab->text(), wxT("a\nb\n\tc\n\td\ne"));
}

TEST_F(python_text_ctrl_test, indenting_and_unindenting_from_the_first_line_gives_back_every_line)
{
    python_text_ctrl::set_indent_spaces(2);
    const wxString lines = wxT("if a:\n  b()\nc()\nrest");
    fill(lines);
    // The selection starts in the first line, which has no line break before it, and ends in the
    // third, which starts at 12.
    tab->set_selection(2, 13);
    key(tab, WXK_TAB);
    EXPECT_EQ(tab->text(), wxT("  if a:\n    b()\n  c()\nrest"));
    // Works on the selection that the first Tab left, which must still cover the same three lines
    // for the text to come back whole.
    key(tab, WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(tab->text(), lines);
}

struct unindent_case {
    int setting;
    const char* before;
    const char* after;
};
void PrintTo(const unindent_case& c, std::ostream* os) { *os << "setting " << c.setting << " on '" << c.before << "'"; }

class unindent_test : public python_text_ctrl_test, public ::testing::WithParamInterface<unindent_case> {};

TEST_P(unindent_test, shift_tab_removes_at_most_one_unit_from_each_line)
{
    python_text_ctrl::set_indent_spaces(GetParam().setting);
    fill(wxString::FromUTF8(GetParam().before));
    // The selection is needed, as Shift+Tab without one would insert a unit.
    tab->set_selection(0, static_cast<long>(tab->text().length()));
    key(tab, WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(tab->text(), wxString::FromUTF8(GetParam().after));
}

// With setting 4, a line with two blanks loses both and a line with six loses four. With setting 0
// only one tab character goes and blanks stay. With setting 2 a leading tab character stays and a
// single blank goes.
INSTANTIATE_TEST_SUITE_P(
    settings, unindent_test,
    ::testing::Values(unindent_case{4, "  x\n      y", "x\n  y"}, unindent_case{0, "  x\n\t\ty", "  x\n\ty"},
                      unindent_case{2, "\tx\n y", "\tx\ny"}));

TEST_F(python_text_ctrl_test, typing_without_pauses_is_one_step_and_a_change_two_seconds_later_another)
{
    type(tab, wxT("abc"));
    // One second after the last change still joins the same step, two seconds start a new one. The
    // states are therefore empty, "abcdef" and "abcdefg", which gives two undos and two redos.
    advance_clock(1000);
    type(tab, wxT("def"));
    advance_clock(2000);
    type(tab, wxT("g"));
    EXPECT_EQ(tab->text(), wxT("abcdefg"));
    ASSERT_TRUE(tab->undo());
    EXPECT_EQ(tab->text(), wxT("abcdef"));
    // The caret is back where it was after that step.
    EXPECT_EQ(selection(), std::make_pair(6L, 6L));
    ASSERT_TRUE(tab->undo());
    EXPECT_EQ(tab->text(), wxT(""));
    EXPECT_FALSE(tab->undo());
    ASSERT_TRUE(tab->redo());
    ASSERT_TRUE(tab->redo());
    EXPECT_EQ(tab->text(), wxT("abcdefg"));
    EXPECT_FALSE(tab->redo());
}

TEST_F(python_text_ctrl_test, the_history_keeps_twenty_states)
{
    // The 25 steps and the empty start make 26 states, of which the newest twenty are kept. That
    // allows 19 undos, and 25 less 19 leaves six characters.
    for (int i = 0; i < 25; ++i) {
        advance_clock(2000);
        type(tab, wxT("x"));
    }
    EXPECT_EQ(undo_steps(), 19);
    EXPECT_EQ(tab->text(), wxT("xxxxxx"));
}

TEST_F(python_text_ctrl_test, a_change_after_an_undo_drops_the_redo_states_but_keeps_the_state_gone_back_to)
{
    type(tab, wxT("a"));
    advance_clock(2000);
    type(tab, wxT("b"));
    ASSERT_TRUE(tab->undo());
    // At once: the change must not take the place of the state the undo went back to.
    type(tab, wxT("c"));
    EXPECT_EQ(tab->text(), wxT("ac"));
    EXPECT_FALSE(tab->redo());
    // Had the quick "c" joined the state "a", that state would have become "ac" and this undo
    // would lead to the empty text.
    ASSERT_TRUE(tab->undo());
    EXPECT_EQ(tab->text(), wxT("a"));
}

TEST_F(python_text_ctrl_test, undo_and_redo_mark_the_tab_modified_even_back_at_the_saved_text)
{
    write(path("m.py"), "");
    ASSERT_TRUE(tab->load_file(path("m.py")));
    type(tab, wxT("a"));
    EXPECT_EQ(caption(), wxT("* m.py"));
    ASSERT_TRUE(tab->save(false));
    EXPECT_FALSE(tab->modified());
    EXPECT_EQ(caption(), wxT("m.py"));
    // Saving clears the modified flag but keeps the history, so the typed letter can still be
    // undone, and that counts as a new modification.
    ASSERT_TRUE(tab->undo());
    EXPECT_TRUE(tab->modified());
    EXPECT_EQ(caption(), wxT("* m.py"));
    ASSERT_TRUE(tab->save(false));
    ASSERT_TRUE(tab->redo());
    EXPECT_TRUE(tab->modified());
}

TEST_F(python_text_ctrl_test, go_to_line_selects_exactly_that_line)
{
    fill(wxT("first\nsecond\nthird"));
    // Lines are counted from zero: 2 is the third line, at 13 to 18. Without selecting, only the
    // caret goes to the start of the line.
    tab->go_to_line(2, true);
    EXPECT_EQ(selection(), std::make_pair(13L, 18L));
    EXPECT_EQ(tab->selected_text(), wxT("third"));
    tab->go_to_line(1, false);
    EXPECT_EQ(selection(), std::make_pair(6L, 6L));
    tab->go_to_line(3, true);
    EXPECT_EQ(selection(), std::make_pair(6L, 6L)) << "no fourth line";
}

// --- files ---

TEST_F(python_text_ctrl_test, loading_takes_the_name_and_clears_the_modified_flag)
{
    write(path("a.py"), "print('a')\n");
    // Makes the tab modified and gives it a step to undo, so that the checks below show the load
    // clearing both.
    type(tab, wxT("x"));
    EXPECT_TRUE(tab->load_file(path("a.py")));
    EXPECT_EQ(tab->text(), wxT("print('a')\n"));
    EXPECT_EQ(tab->file_name(), path("a.py"));
    EXPECT_FALSE(tab->modified());
    EXPECT_EQ(caption(), wxT("a.py"));
    EXPECT_FALSE(tab->undo()) << "a load starts a new history";
}

TEST_F(python_text_ctrl_test, a_file_that_cannot_be_read_is_reported_and_leaves_the_tab_as_it_was)
{
    write(path("a.py"), "kept = 1\n");
    ASSERT_TRUE(tab->load_file(path("a.py")));
    // A load leaves the caret at the start, so the typed line comes before the loaded one.
    type(tab, wxT("# edit\n"));
    modal_answers answers;
    // The read has to succeed before the tab is touched: text, name, modified flag and history all
    // survive the failure.
    EXPECT_FALSE(tab->load_file(path("missing.py")));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Failed to open " + path("missing.py"));
    EXPECT_EQ(answers.titles[0], "Error");
    EXPECT_EQ(tab->text(), wxT("# edit\nkept = 1\n"));
    EXPECT_EQ(tab->file_name(), path("a.py"));
    EXPECT_TRUE(tab->modified()) << "a later close must still ask";
    EXPECT_TRUE(tab->undo());
}

TEST_F(python_text_ctrl_test, reload_asks_only_when_modified_and_no_keeps_the_text)
{
    write(path("r.py"), "v = 1\n");
    ASSERT_TRUE(tab->load_file(path("r.py")));
    write(path("r.py"), "v = 2\n");
    modal_answers answers;
    tab->reload();
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(tab->text(), wxT("v = 2\n"));

    type(tab, wxT("#"));
    write(path("r.py"), "v = 3\n");
    // The answers are taken in order: the first reload gets No and keeps the edit, the second gets
    // Yes and reads the file.
    answers.message_answers = {wxID_NO, wxID_YES};
    tab->reload();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "r.py is modified. Do you really reload?");
    EXPECT_EQ(tab->text(), wxT("#v = 2\n"));
    EXPECT_EQ(caption(), wxT("* r.py"));
    tab->reload();
    EXPECT_EQ(tab->text(), wxT("v = 3\n"));
    EXPECT_EQ(caption(), wxT("r.py"));
}

TEST_F(python_text_ctrl_test, save_with_the_dialog_cancelled_changes_nothing)
{
    type(tab, wxT("x = 1"));
    modal_answers answers;
    // A tab without a name needs the file dialog even for a plain save. No path is queued, so the
    // dialog counts as cancelled.
    EXPECT_FALSE(tab->save(false));
    EXPECT_EQ(answers.file_dialogs, 1);
    EXPECT_EQ(tab->file_name(), "");
    EXPECT_TRUE(tab->modified());
}

TEST_F(python_text_ctrl_test, save_as_writes_utf8_and_takes_the_chosen_name)
{
    // The accented letter is one character in the tab but two bytes in the file, so the comparison
    // below is on bytes.
    type(tab, wxString::FromUTF8("print('caf\xc3\xa9')"));
    modal_answers answers;
    answers.file_paths = {path("chosen.py")};
    EXPECT_TRUE(tab->save(true));
    EXPECT_EQ(read_file(path("chosen.py")), "print('caf\xc3\xa9')");
    EXPECT_EQ(tab->file_name(), path("chosen.py"));
    EXPECT_FALSE(tab->modified());
    EXPECT_EQ(caption(), wxT("chosen.py"));
}

TEST_F(python_text_ctrl_test, a_failed_save_keeps_the_old_file_says_so_and_keeps_the_tab_modified)
{
    write(path("big.py"), "old = True\n");
    ASSERT_TRUE(tab->load_file(path("big.py")));
    fill(wxString('#', 4000));
    modal_answers answers;
    {
        // While this object lives, a file cannot grow past 100 bytes, so writing 4000 fails. The
        // inner scope ends the limit before the later save, which has to succeed.
        const file_size_limit small(100);
        EXPECT_FALSE(tab->save(false));
    }
    ASSERT_EQ(answers.messages.size(), 1u);
    // rfind with position 0 tests for a prefix; the reason that follows the path is not compared.
    EXPECT_EQ(answers.messages[0].rfind("Failed to save the file:\n" + path("big.py") + "\n", 0), 0u)
        << answers.messages[0];
    EXPECT_EQ(answers.titles[0], "Error");
    // The old content must outlast a failed write, so the file may not be emptied before the new
    // text is known to be stored.
    EXPECT_EQ(read_file(path("big.py")), "old = True\n");
    EXPECT_TRUE(tab->modified());
    EXPECT_EQ(caption(), wxT("* big.py"));
    // Saving again once the disk takes it works.
    EXPECT_TRUE(tab->save(false));
    EXPECT_EQ(read_file(path("big.py")), std::string(4000, '#'));
}

TEST_F(python_text_ctrl_test, files_are_utf8_whatever_the_locale)
{
    write(path("u.py"), "s = 'caf\xc3\xa9 \xe2\x9c\x93'\n");
    // Copied into a string because the returned pointer may be overwritten by the next setlocale
    // call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // Results are held in variables so that the process-wide locale is restored before anything is
    // checked.
    const bool loaded = tab->load_file(path("u.py"));
    type(tab, wxString::FromUTF8("# \xc3\xbc\n"));
    const bool saved = tab->save(false);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(saved);
    EXPECT_EQ(read_file(path("u.py")), "# \xc3\xbc\ns = 'caf\xc3\xa9 \xe2\x9c\x93'\n");
}

} // namespace
} // namespace pelarn::test
