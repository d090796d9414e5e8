// The script panel: tabs, runs and their output, the stop window, the error-line
// jump, the keys and the settings it keeps in the configuration.
#include "python/gui/python_panel.h"

#include <clocale>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ui/pelarn_app.h"
#include "commands/command_manager.h"
#include "commands/shortcut_manager.h"
#include "core/pelarn_config.h"
#include "python/gui/python_search_dialog.h"
#include "python/gui/python_text_ctrl.h"
#include "python/gui/script_panel_test.h"
#include "python/python_interpreter.h"
#include "support/test_helpers.h"
#include "util/warnings.h"

namespace pelarn::test {
namespace {

using py::python_panel;
using py::python_text_ctrl;

class python_panel_test : public script_gui_test {
protected:
    void SetUp() override
    {
        script_gui_test::SetUp();
        panel = make_panel();
    }

    void TearDown() override
    {
        // The command manager is a singleton that outlives the test, and the command bodies
        // capture the test's locals by reference. Those locals are gone by now, so the commands
        // must be removed before another test can run them.
        for (const std::string& name : commands_) command_manager::instance().remove(name);
        script_gui_test::TearDown();
    }

    // A command for this test only, removed at its end.
    void add_command(const std::string& name, std::function<void()> body)
    {
        command_manager::instance().add(name, wxString::FromUTF8(name.c_str()), wxT("Test"), body);
        commands_.push_back(name);
    }

    // Makes the panel anew with the setting `key` read as `value`; gives the warnings
    // the reading gave.
    std::vector<std::string> remake_panel_with(const char* key, int value)
    {
        // The old panel writes its settings to the configuration as it goes. It has to be gone
        // before the value is set, or it would overwrite the value under test.
        panel->Destroy();
        pump_events();
        std::vector<std::string> warnings;
        // The receiver holds a reference to the local vector, so it is installed just before the
        // new panel reads the configuration and is cleared again before this function returns.
        set_warning_receiver([&warnings](const std::string& text) { warnings.push_back(text); });
        pelarn_config::instance().set_int(key, value);
        panel = make_panel();
        set_warning_receiver({});
        return warnings;
    }

    wxNotebook* scripts() const { return panel->scripts_notebook(); }
    int tab_count() const { return static_cast<int>(scripts()->GetPageCount()); }
    // Null when no tab is open, so tests that close the last tab must not go through this pointer.
    python_text_ctrl* tab() const { return panel->current_script(); }
    std::string out() const { return panel->stdout_pane()->GetValue().utf8_str().data(); }
    std::string err() const { return panel->stderr_pane()->GetValue().utf8_str().data(); }

    // Types the script into a new tab and runs it from the tool bar's Execute.
    void run_typed(const wxString& script)
    {
        // An empty path opens a new unnamed tab. Typing goes through the editor's key handling, so
        // automatic indentation applies: scripts passed here leave out leading spaces after a
        // colon and use a backspace to step back out.
        panel->open_script(std::string());
        type(tab(), script);
        tool(9);
    }
    // Puts the script into a new tab as one change and runs it.
    void run_written(const wxString& script)
    {
        panel->open_script(std::string());
        // The text goes in exactly as given, without automatic indentation. Scripts that carry
        // their own leading spaces need this way, since typing them would indent twice.
        tab()->write_text(script);
        tool(9);
    }
    // Sends the event a tool bar button would send. As the tests below show, 0 is new, 1 open, 5
    // close, 6 undo, 7 redo, 8 search, 9 execute and 10 font.
    void tool(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        // The handler runs to its end before this call returns, so a test can check the result of
        // a run or a close on the next line.
        panel->HandleWindowEvent(event);
    }

    python_panel* panel = nullptr;
    std::vector<std::string> commands_;
};

// --- start-up and settings ---

TEST_F(python_panel_test, a_fresh_panel_has_one_empty_tab_and_stores_the_eight_keys)
{
    ASSERT_EQ(tab_count(), 1);
    EXPECT_EQ(scripts()->GetPageText(0), wxT("no name"));
    ASSERT_NE(tab(), nullptr);
    EXPECT_EQ(tab()->text(), wxString());
    // The three panes are pages of one notebook, so the parent of any of them is that notebook.
    // The cast relies on this.
    const auto* output = static_cast<wxNotebook*>(panel->stdout_pane()->GetParent());
    ASSERT_EQ(output->GetPageCount(), 3u);
    EXPECT_EQ(output->GetPageText(0), wxT("stdout"));
    EXPECT_EQ(output->GetPageText(1), wxT("stderr"));
    EXPECT_EQ(output->GetPageText(2), wxT("stdin"));
    EXPECT_EQ(output->GetSelection(), 0);
    EXPECT_FALSE(panel->search_dialog()->IsShown());

    pelarn_config& config = pelarn_config::instance();
    const wxFont system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The fallbacks "absent" and -1 are values the panel would not store here, so a key that was
    // not written fails the check instead of passing as a default.
    EXPECT_EQ(config.get_string("python_panel.font.face", "absent"), system.GetFaceName().utf8_str().data());
    EXPECT_EQ(config.get_int("python_panel.font.point", -1), system.GetPointSize());
    EXPECT_EQ(config.get_int("python_panel.font.weight", -1), system.GetWeight());
    EXPECT_EQ(config.get_int("python_panel.font.style", -1), system.GetStyle());
    EXPECT_EQ(config.get_int("python_panel.font.underline", -1), 0);
    EXPECT_NE(config.get_int("python_panel.font.family", -1), -1);
    EXPECT_EQ(config.get_int("python_panel.indent_spaces", -1), 0);
    EXPECT_EQ(config.get_string("python_panel.auto_inserted_string", "absent"), "");
}

TEST_F(python_panel_test, the_settings_come_from_the_configuration_and_go_back_when_the_panel_goes)
{
    // The fixture's panel is removed first because its own settings are written on destruction and
    // would replace the ones set below.
    panel->Destroy();
    pump_events();
    pelarn_config& config = pelarn_config::instance();
    config.set_int("python_panel.indent_spaces", 4);
    config.set_string("python_panel.auto_inserted_string", "import pelarn\n");
    config.set_int("python_panel.font.point", 17);
    config.set_int("python_panel.font.weight", 700);
    config.set_int("python_panel.font.family", 12345);  // edited by hand: the default family
    panel = make_panel();
    EXPECT_EQ(python_text_ctrl::indent_spaces(), 4);
    EXPECT_EQ(tab()->text(), wxT("import pelarn\n"));
    EXPECT_EQ(panel->font().GetPointSize(), 17);
    EXPECT_EQ(panel->font().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(tab()->GetFont().GetPointSize(), 17);
    EXPECT_EQ(panel->stdin_pane()->GetFont().GetPointSize(), 17);

    // These changes go to the live settings and not to the configuration. They reach it only when
    // the panel is destroyed, so the checks come after that.
    python_text_ctrl::set_indent_spaces(8);
    python_text_ctrl::set_auto_inserted_string(wxT(""));
    panel->set_font(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE).Underlined());
    panel->Destroy();
    pump_events();
    EXPECT_EQ(config.get_int("python_panel.indent_spaces", -1), 8);
    EXPECT_EQ(config.get_string("python_panel.auto_inserted_string", "absent"), "");
    EXPECT_EQ(config.get_int("python_panel.font.point", -1), 11);
    EXPECT_EQ(config.get_int("python_panel.font.underline", -1), 1);
    EXPECT_EQ(config.get_int("python_panel.font.family", -1), wxFONTFAMILY_TELETYPE);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8((folder_ + "/.pelarn/python-shortcut.xml").c_str())));
}

TEST_F(python_panel_test, a_font_size_past_what_the_text_library_draws_is_read_as_the_largest_with_one_warning)
{
    // At 100,000 points the text library fails to make the font and from then on
    // draws no text in any window.
    const std::vector<std::string> warnings = remake_panel_with("python_panel.font.point", 100000);
    EXPECT_EQ(panel->font().GetPointSize(), 1000);
    EXPECT_EQ(tab()->GetFont().GetPointSize(), 1000);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"python_panel.font.point\": 100000 is outside 0 to 1000; 1000 is used"), std::string::npos)
        << warnings[0];
}

TEST_F(python_panel_test, an_indentation_wider_than_any_line_is_read_as_the_widest_with_one_warning)
{
    // A tab of 2,147,483,647 spaces would take 8 GB to make.
    const std::vector<std::string> warnings = remake_panel_with("python_panel.indent_spaces", 2147483647);
    type(tab(), wxT("\t"));
    // The limit shows in what Tab inserts: one key press gives 64 spaces, the upper end of the
    // allowed range.
    EXPECT_EQ(tab()->text(), wxString(' ', 64));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"python_panel.indent_spaces\": 2147483647 is outside 0 to 64; 64 is used"),
              std::string::npos)
        << warnings[0];
}

TEST_F(python_panel_test, the_font_dialog_changes_every_tab_and_pane_or_nothing_when_cancelled)
{
    // A second tab is opened so that the loop below proves the font reaches tabs other than the
    // current one.
    panel->open_script(std::string());
    const wxFont before = panel->font();
    modal_answers answers;
    // No font has been set in the answers yet, so this dialog counts as cancelled and the panel's
    // font must stay equal to the copy taken before.
    panel->show_font_dialog();
    EXPECT_EQ(answers.font_dialogs, 1);
    EXPECT_EQ(panel->font(), before);

    answers.font = wxFontInfo(19).Family(wxFONTFAMILY_TELETYPE);
    tool(10);
    EXPECT_EQ(answers.font_dialogs, 2);
    EXPECT_EQ(panel->font().GetPointSize(), 19);
    for (size_t i = 0; i < scripts()->GetPageCount(); ++i)
        EXPECT_EQ(scripts()->GetPage(i)->GetFont().GetPointSize(), 19) << "tab " << i;
    for (wxTextCtrl* pane : {panel->stdout_pane(), panel->stderr_pane(), panel->stdin_pane()})
        EXPECT_EQ(pane->GetFont().GetPointSize(), 19);
}

// --- running ---

TEST_F(python_panel_test, a_typed_script_runs_and_its_output_fills_the_panes)
{
    panel->stdout_pane()->SetValue(wxT("old output"));
    panel->stderr_pane()->SetValue(wxT("old errors"));
    panel->stdin_pane()->SetValue(wxT("first\nsecond\n\n"));
    // The script ends in blank lines and a line of spaces only, which must not make it fail.
    // Reading stdin to its end gives the whole pane text, both trailing newlines included, and
    // repr makes them visible in the output.
    run_typed(wxT("import sys\nprint('hello', 6 * 7)\nprint(repr(sys.stdin.read()))\nprint('warn', file=sys.stderr)\n\n\n   "));
    EXPECT_EQ(out(), "hello 42\n'first\\nsecond\\n\\n'\n");
    EXPECT_EQ(err(), "warn\n");
    EXPECT_EQ(panel->stdin_pane()->GetValue(), wxT("first\nsecond\n\n")) << "stdin keeps its text";
    EXPECT_EQ(panel->stdout_pane()->GetFont(), panel->font());
}

// A line of over a mebibyte goes into the pane in pieces: what the pane holds is still
// exactly what was printed, in the panel's font.
TEST_F(python_panel_test, a_printed_line_of_megabytes_shows_whole_in_the_pane)
{
    // Four characters 300,000 times make 1,200,000, more than the 1,048,576 bytes of a mebibyte.
    // The accented letter follows at the far end, so losing or damaging the tail would show.
    run_typed(wxT("print('ab c' * 300000 + '\\u00e9')\nprint('end')"));
    std::string expected;
    for (int i = 0; i < 300000; ++i) expected += "ab c";
    expected += "\u00e9\nend\n";
    EXPECT_EQ(out(), expected);
    EXPECT_EQ(panel->stdout_pane()->GetFont(), panel->font());
}

TEST_F(python_panel_test, a_run_clears_both_output_panes_before_the_script_starts)
{
    run_typed(wxT("print('one')"));
    ASSERT_EQ(out(), "one\n");
    // The starting text makes the test fail if the command is never called. A lone "|" then means
    // that both panes were empty while the script ran.
    std::string seen_during_run = "not run";
    add_command("test_read_stdout_pane", [&] { seen_during_run = out() + "|" + err(); });
    run_typed(wxT("import pelarn_api\npelarn_api.get_command_manager().exec('test_read_stdout_pane')"));
    EXPECT_EQ(seen_during_run, "|");
}

TEST_F(python_panel_test, an_error_shows_the_message_box_before_the_panes_are_filled)
{
    modal_answers answers;
    // This is called when the message box appears and records the panes at that moment. An empty
    // pair proves that the output is put in only after the box is answered, although the script
    // printed before it failed.
    answers.on_message = [this] { return out() + "|" + err(); };
    run_typed(wxT("print('before')\n\nraise ValueError('bad value')"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Unhandled python exception raised!\nSee stderr window.");
    EXPECT_EQ(answers.titles[0], "Python exception");
    EXPECT_EQ(answers.seen_at_message[0], "|");
    EXPECT_EQ(out(), "before\n");
    EXPECT_NE(err().find("line 3"), std::string::npos) << err();
    EXPECT_NE(err().find("ValueError: bad value"), std::string::npos) << err();
}

TEST_F(python_panel_test, sys_exit_in_a_script_is_an_error_and_the_program_goes_on)
{
    modal_answers answers;
    // The exit must end only the script: "b" is not printed, SystemExit is reported like any other
    // exception, and the interpreter can still run the next script.
    run_typed(wxT("print('a')\nimport sys\nsys.exit(2)\nprint('b')"));
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(out(), "a\n");
    EXPECT_NE(err().find("SystemExit: 2"), std::string::npos) << err();
    run_typed(wxT("print('still here')"));
    EXPECT_EQ(out(), "still here\n");
}

TEST_F(python_panel_test, a_script_with_other_characters_runs_as_typed_whatever_the_locale)
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale is changed.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // The text has 6 characters but takes 9 bytes in UTF-8, as the accented letter needs 2 and the
    // check mark 3. A length of 6 proves that the script was decoded as UTF-8 and not byte by byte
    // under the "C" locale.
    run_typed(wxString::FromUTF8("s = 'caf\xc3\xa9 \xe2\x9c\x93'\nprint(s, len(s))"));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(out(), "caf\xc3\xa9 \xe2\x9c\x93 6\n") << err();
}

TEST_F(python_panel_test, a_script_cannot_start_a_second_run_inside_its_own)
{
    // The inner execute fails inside a command that the running script called. The failure comes
    // back to Python as a RuntimeError, which the script can catch and then go on.
    add_command("test_execute_again", [this] { panel->execute(); });
    // The lines inside try and except carry no spaces because the editor indents after a colon.
    // The backspaces take that indentation away before "except" and before the last print.
    run_typed(wxT("import pelarn_api\n"
                  "print('outer')\n"
                  "try:\n"
                  "pelarn_api.get_command_manager().exec('test_execute_again')\n"
                  "\bexcept RuntimeError as e:\n"
                  "print('refused:', str(e).split(': ')[-1])\n"
                  "\bprint('outer goes on')"));
    EXPECT_EQ(out(), "outer\nrefused: a script is already running\nouter goes on\n") << err();
    EXPECT_FALSE(panel->is_running());
}

TEST_F(python_panel_test, an_endless_loop_is_stopped_from_the_stop_window)
{
    // The script's own loop presses Cancel once the stop window is up, as the user
    // would: a real click that reaches the window while the script runs.
    bool clicked = false;
    bool others_disabled = false;
    add_command("test_press_stop", [&] {
        wxGenericProgressDialog* window = panel->stop_window();
        // The script calls this again and again, so it returns until the window exists and does
        // nothing more after the one click.
        if (!window || clicked) return;
        wxWindow* cancel = window->FindWindow(wxID_CANCEL);
        // The button may exist before it is on the screen, and a simulated click needs a real
        // screen position to hit.
        if (!cancel || !cancel->IsShownOnScreen()) return;
        others_disabled = !frame_->IsEnabled();
        // Five pixels in from the top left corner lands inside the button and not on its edge.
        const wxPoint target = cancel->GetScreenRect().GetPosition() + wxPoint(5, 5);
        wxUIActionSimulator mouse;
        mouse.MouseMove(target);
        // The simulator hands the click to the window system, so it does not act here. It is
        // handled later, while the script is still looping.
        mouse.MouseClick();
        clicked = true;
    });
    modal_answers answers;
    // The command is called only once in 20,000 rounds, so the loop is mostly plain Python code
    // and the interruption has to reach a script that is busy computing.
    run_written(wxT("import pelarn_api\n"
                    "m = pelarn_api.get_command_manager()\n"
                    "n = 0\n"
                    "print('started')\n"
                    "while True:\n"
                    "    n += 1\n"
                    "    if n % 20000 == 0:\n"
                    "        m.exec('test_press_stop')\n"));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(others_disabled) << "nothing else can be used while the script runs";
    // What was printed before the interruption is kept, and the interruption is reported as an
    // exception with its own message box.
    EXPECT_EQ(out(), "started\n");
    EXPECT_NE(err().find("KeyboardInterrupt: the script was interrupted"), std::string::npos) << err();
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(panel->stop_window(), nullptr);
    EXPECT_TRUE(frame_->IsEnabled());
    EXPECT_FALSE(panel->is_running());
    // A fresh run proves that the interruption ended with the stopped script and does not carry
    // over to the next one.
    run_typed(wxT("print('next run')"));
    EXPECT_EQ(out(), "next run\n");
}

TEST_F(python_panel_test, the_stop_window_goes_when_the_script_waits_in_an_event_loop)
{
    // The script computes long enough for the stop window, then waits in an event
    // loop (as in a dialog it opened): the window goes and the script ends normally.
    bool shown = false;
    bool gone_after_idle = false;
    add_command("test_wait_for_stop_window", [&] {
        shown = panel->stop_window() != nullptr;
        // The exception is the signal to the script: it arrives as a RuntimeError and breaks the
        // waiting loop. The loop has no other way out, so it runs exactly until the stop window is
        // up.
        if (shown) throw std::runtime_error("shown");
    });
    add_command("test_idle_loop", [&] {
        // One round of idle processing stands in for the event loop of a dialog. It alone must
        // remove the window and enable the frame again, as both are checked before the command
        // returns.
        wxTheApp->ProcessIdle();
        gone_after_idle = panel->stop_window() == nullptr && frame_->IsEnabled();
    });
    modal_answers answers;
    run_written(wxT("import pelarn_api\n"
                    "m = pelarn_api.get_command_manager()\n"
                    "while True:\n"
                    "    try:\n"
                    "        m.exec('test_wait_for_stop_window')\n"
                    "    except RuntimeError:\n"
                    "        break\n"
                    "m.exec('test_idle_loop')\n"
                    "print('ended')\n"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gone_after_idle);
    EXPECT_EQ(out(), "ended\n") << err();
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(python_panel_test, a_short_script_never_shows_the_stop_window)
{
    bool shown = false;
    add_command("test_look_for_stop_window", [&] { shown = shown || panel->stop_window() != nullptr; });
    run_typed(wxT("import pelarn_api\npelarn_api.get_command_manager().exec('test_look_for_stop_window')"));
    EXPECT_FALSE(shown);
    EXPECT_EQ(err(), "");
}

TEST_F(python_panel_test, execute_without_a_tab_does_nothing)
{
    // The only tab is unmodified, so closing it asks nothing and leaves the panel without tabs.
    panel->close();
    pump_events();
    ASSERT_EQ(tab_count(), 0);
    int runs = 0;
    // The interpreter is a singleton and the slot refers to a local counter. The scoped connection
    // cuts the slot off when the test ends, before it could be called with a dead reference.
    boost::signals2::scoped_connection c =
        python_interpreter::instance().run_started.connect([&runs](event_args) { ++runs; });
    panel->execute();
    EXPECT_EQ(runs, 0);
}

// --- the error line ---

struct error_line_case {
    // One line of stderr text, which the test places between two other lines.
    const char* line;
    long selected_from;  // -1: nothing selected
    long selected_to;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be named by the raw bytes of the struct.
void PrintTo(const error_line_case& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class error_line_test : public python_panel_test, public ::testing::WithParamInterface<error_line_case> {};

TEST_P(error_line_test, a_double_click_or_enter_on_a_stderr_line_selects_the_line_it_names)
{
    tab()->write_text(wxT("a = 1\nb = 2\nc = d\ne = 5\nf = 6\ng = 7\nh = 8"));
    tab()->set_selection(0, 0);
    wxTextCtrl* pane = panel->stderr_pane();
    pane->SetValue(wxT("Traceback (most recent call last):\n") + wxString::FromUTF8(GetParam().line) + wxT("\nmore"));
    for (int way = 0; way < 2; ++way) {
        // The selection is cleared for both ways. Otherwise the key press could pass on the
        // selection the double click left behind.
        tab()->set_selection(0, 0);
        // Column 3 of row 1, counted from zero, lies inside the line of the case. The caret
        // decides which line is read, so the neighbouring rows must not matter.
        pane->SetInsertionPoint(pane->XYToPosition(3, 1));
        if (way == 0) {
            wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
            dclick.SetEventObject(pane);
            pane->HandleWindowEvent(dclick);
        } else {
            key(pane, WXK_RETURN);
        }
        long from = 0, to = 0;
        tab()->get_selection(from, to);
        if (GetParam().selected_from < 0) {
            EXPECT_EQ(from, 0) << "way " << way;
            EXPECT_EQ(to, 0) << "way " << way;
        } else {
            EXPECT_EQ(from, GetParam().selected_from) << "way " << way;
            EXPECT_EQ(to, GetParam().selected_to) << "way " << way;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    lines, error_line_test,
    ::testing::Values(error_line_case{"  File \"<string>\", line 3, in <module>", 12, 17},
                      error_line_case{"line 2 and then line 7", 6, 11},
                      error_line_case{"line 7", 36, 41},
                      error_line_case{"lines 3 and line3 and line x", -1, -1},
                      error_line_case{"line 99", -1, -1},
                      error_line_case{"line 0", -1, -1}));

TEST_F(python_panel_test, the_traceback_of_a_run_leads_to_the_failing_line)
{
    modal_answers answers;
    run_typed(wxT("x = 1\ny = 2\nz = x / 0\nprint(z)"));
    wxTextCtrl* pane = panel->stderr_pane();
    const wxString text = pane->GetValue();
    const int found = text.Find(wxT("line 3"));
    // The search must have found something before its result can serve as a caret position, so a
    // miss ends the test here.
    ASSERT_NE(found, wxNOT_FOUND) << text;
    pane->SetInsertionPoint(found);
    // Enter on the number pad has its own key code and must jump just as the main Enter key does.
    key(pane, WXK_NUMPAD_ENTER);
    EXPECT_EQ(tab()->selected_text(), wxT("z = x / 0"));
}

// --- tabs ---

TEST_F(python_panel_test, opening_files_adds_tabs_in_order_and_selects_the_last)
{
    write(path("one.py"), "1");
    write(path("two.py"), "2");
    write(path("three.py"), "3");
    for (const char* name : {"one.py", "two.py", "three.py"}) panel->open_script(path(name));
    // The unnamed tab from the start stays in front, so the three files take positions 1 to 3 and
    // there are four tabs. Their labels are the file names without the folder.
    ASSERT_EQ(tab_count(), 4);
    EXPECT_EQ(scripts()->GetPageText(1), wxT("one.py"));
    EXPECT_EQ(scripts()->GetPageText(2), wxT("two.py"));
    EXPECT_EQ(scripts()->GetPageText(3), wxT("three.py"));
    EXPECT_EQ(scripts()->GetSelection(), 3);
    EXPECT_EQ(tab()->text(), wxT("3"));
}

TEST_F(python_panel_test, a_file_that_cannot_be_opened_adds_no_tab)
{
    modal_answers answers;
    panel->open_script(path("missing.py"));
    EXPECT_EQ(tab_count(), 1);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Failed to open " + path("missing.py"));
}

TEST_F(python_panel_test, the_open_dialog_cancelled_opens_nothing)
{
    modal_answers answers;
    // No file is set in the answers, so the dialog is answered as cancelled.
    tool(1);
    EXPECT_EQ(answers.file_dialogs, 1);
    EXPECT_EQ(tab_count(), 1);
}

TEST_F(python_panel_test, closing_a_modified_tab_asks_and_cancel_keeps_it)
{
    type(tab(), wxT("x"));
    modal_answers answers;
    // Cancel must leave the tab in place, so the same modified tab can be closed a second time
    // below, then with No, which drops the text without saving.
    answers.message_answers = {wxID_CANCEL};
    tool(5);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "no name is modified. Save it?");
    EXPECT_EQ(answers.titles[0], "Confirmation");
    EXPECT_EQ(tab_count(), 1);
    answers.message_answers = {wxID_NO};
    tool(5);
    EXPECT_EQ(tab_count(), 0);
}

TEST_F(python_panel_test, yes_with_the_save_dialog_cancelled_keeps_the_tab)
{
    type(tab(), wxT("precious = 1"));
    modal_answers answers;
    // The tab has no file yet, so Yes leads to the save dialog. Cancelling that must also cancel
    // the close, or the text would be lost.
    answers.message_answers = {wxID_YES};
    panel->close();
    EXPECT_EQ(answers.file_dialogs, 1);
    ASSERT_EQ(tab_count(), 1);
    EXPECT_EQ(tab()->text(), wxT("precious = 1"));
    EXPECT_TRUE(tab()->modified());
}

TEST_F(python_panel_test, yes_with_a_failing_save_keeps_the_tab_and_the_old_file)
{
    write(path("kept.py"), "old\n");
    panel->open_script(path("kept.py"));
    // 3,000 characters cannot fit under the limit of 100 bytes set below, so the write fails part
    // of the way.
    tab()->write_text(wxString('#', 3000));
    modal_answers answers;
    // The answers are used in order: Yes to the question about saving, then OK to the box that
    // reports the failure.
    answers.message_answers = {wxID_YES, wxID_OK};
    {
        // The limit holds only within this block, so it affects the save during the close and not
        // the file work after it.
        const file_size_limit small(100);
        panel->close();
    }
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].rfind("Failed to save the file:", 0), 0u) << answers.messages[1];
    EXPECT_EQ(tab_count(), 2);
    // The old content must survive a failed write, so a save may not empty the existing file
    // before the new text is completely written.
    EXPECT_EQ(read_file(path("kept.py")), "old\n");
    EXPECT_TRUE(tab()->modified());
}

TEST_F(python_panel_test, yes_saves_then_closes)
{
    write(path("s.py"), "");
    panel->open_script(path("s.py"));
    type(tab(), wxT("saved = True"));
    modal_answers answers;
    answers.message_answers = {wxID_YES};
    panel->close();
    EXPECT_EQ(tab_count(), 1);
    // The file holds just what was typed, with no newline added at the end.
    EXPECT_EQ(read_file(path("s.py")), "saved = True");
}

TEST_F(python_panel_test, a_closed_tab_is_destroyed_at_the_next_idle_time)
{
    panel->open_script(std::string());
    wxWindow* closing = tab();
    bool destroyed = false;
    closing->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        // Destroy events of child windows travel up to their parents, so the source is compared to
        // count only the tab itself.
        if (e.GetEventObject() == closing) destroyed = true;
        e.Skip();
    });
    panel->close();
    // The page leaves the notebook at once, but its window lives on until events are handled. Code
    // running in the tab during the close therefore still has a valid object.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(tab_count(), 1);
    // Waiting here also makes the handler run while the locals it refers to still exist.
    EXPECT_TRUE(pump_until([&] { return destroyed; }));
}

TEST_F(python_panel_test, without_tabs_the_operations_do_nothing_and_new_opens_one_again)
{
    panel->close();
    ASSERT_EQ(tab_count(), 0);
    EXPECT_EQ(panel->current_script(), nullptr);
    modal_answers answers;
    // New (0), open (1), search (8) and font (10) are left out because they need no tab. The
    // others must handle a null current script without a dialog or a message.
    for (int id : {2, 3, 4, 5, 6, 7, 9}) tool(id);
    panel->jump_to_error_line();
    EXPECT_EQ(answers.file_dialogs, 0);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(tab_count(), 0);
    tool(0);
    EXPECT_EQ(tab_count(), 1);
}

TEST_F(python_panel_test, the_tool_bar_undoes_and_redoes_the_current_tab)
{
    type(tab(), wxT("abc"));
    tool(6);
    // The three typed letters are undone in one step, so a single undo empties the tab and a
    // single redo brings them all back.
    EXPECT_EQ(tab()->text(), wxT(""));
    tool(7);
    EXPECT_EQ(tab()->text(), wxT("abc"));
}

TEST_F(python_panel_test, the_search_dialog_is_shown_once_and_then_focused)
{
    tool(8);
    EXPECT_TRUE(panel->search_dialog()->IsShown());
    // Asking again while the dialog is up must not hide it, so this is not a toggle.
    panel->show_search_dialog();
    EXPECT_TRUE(panel->search_dialog()->IsShown());
    // Closing only hides the dialog. The object stays alive with the panel, so it can still be
    // asked on the next line and shown again later.
    panel->search_dialog()->Close();
    EXPECT_FALSE(panel->search_dialog()->IsShown());
}

// The dialog belongs to the panel: it leaves the screen when the panel does (its tab
// left for the model view's) and comes back with it; once closed it stays closed.
TEST_F(python_panel_test, the_search_dialog_goes_and_comes_back_with_the_panel)
{
    tool(8);
    ASSERT_TRUE(panel->search_dialog()->IsShown());
    panel->Hide();
    // The dialog follows the panel with a delay, through events, so the test waits for the change
    // instead of checking at once.
    EXPECT_TRUE(test::pump_until([this] { return !panel->search_dialog()->IsShown(); }, 2000));
    panel->Show();
    EXPECT_TRUE(test::pump_until([this] { return panel->search_dialog()->IsShown(); }, 2000));
    // On the screen before the user closes it.
    test::pump_events(10);
    // A close by the user differs from hiding along with the panel: it cancels the return, so
    // showing the panel again must not bring the dialog back.
    panel->search_dialog()->Close();
    panel->Hide();
    test::pump_events();
    panel->Show();
    // Events are handled before the check to give a wrong reappearance time to happen.
    test::pump_events();
    EXPECT_FALSE(panel->search_dialog()->IsShown());
}

// --- keys ---

struct default_key_case {
    const char* command;
    int keycode;
    // Flags added together: 2 is Ctrl and 6 is Ctrl with Shift, as in Ctrl+Shift+Z for redo.
    int modifiers;
};
void PrintTo(const default_key_case& c, std::ostream* os) { *os << c.command; }

class default_key_test : public python_panel_test, public ::testing::WithParamInterface<default_key_case> {};

TEST_P(default_key_test, is_bound)
{
    const std::string* command = panel->shortcuts().current_keys().find(GetParam().keycode, GetParam().modifiers);
    // The lookup gives null for an unbound key, so the test must stop here before the pointer is
    // read.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(*command, GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    keys, default_key_test,
    ::testing::Values(default_key_case{"python_edit_new", 'N', 2}, default_key_case{"python_edit_open", 'O', 2},
                      default_key_case{"python_edit_reload", 'R', 2}, default_key_case{"python_edit_save", 'S', 2},
                      default_key_case{"python_edit_save_as", 'S', 6}, default_key_case{"python_edit_close", 'W', 2},
                      default_key_case{"python_edit_undo", 'Z', 2}, default_key_case{"python_edit_redo", 'Z', 6},
                      default_key_case{"python_edit_show_search_dialog", 'F', 2},
                      default_key_case{"python_edit_execute", 'E', 2}));

TEST_F(python_panel_test, ctrl_s_in_a_tab_reaches_the_panel_and_elsewhere_the_window_keys)
{
    int panel_saves = 0;
    int window_saves = 0;
    // The counter is registered under the name that the panel's Ctrl+S is bound to, so the key
    // counts up and does not start a save.
    add_command("python_edit_save", [&] { ++panel_saves; });
    add_command("test_window_save", [&] { ++window_saves; });
    shortcut_manager window_keys(frame_);
    // The window gets the same key as the panel, so only the focus can decide which of the two
    // commands runs.
    window_keys.add_shortcut("test_window_save", 'S', shortcut_ctrl);
    // The frame is the parent and deletes the control, so the test must not.
    auto* elsewhere = new wxTextCtrl(frame_, wxID_ANY);

    wxKeyEvent ctrl_s(wxEVT_KEY_DOWN);
    ctrl_s.m_keyCode = 'S';
    ctrl_s.m_controlDown = true;
    tab()->SetFocus();
    // Focus may arrive only after events are handled. The key is routed by the focused window, so
    // sending it earlier could reach the wrong shortcuts.
    ASSERT_TRUE(pump_until([this] { return wxWindow::FindFocus() == tab(); }));
    EXPECT_TRUE(route_shortcut_key(ctrl_s));
    EXPECT_EQ(panel_saves, 1);
    elsewhere->SetFocus();
    ASSERT_TRUE(pump_until([elsewhere] { return wxWindow::FindFocus() == elsewhere; }));
    EXPECT_TRUE(route_shortcut_key(ctrl_s));
    // The panel's count stays at 1: with the focus outside the panel, the key goes to the window's
    // command alone.
    EXPECT_EQ(panel_saves, 1);
    EXPECT_EQ(window_saves, 1);
}

TEST_F(python_panel_test, redo_answers_to_ctrl_shift_z_and_to_ctrl_y)
{
    int redos = 0;
    add_command("python_edit_redo", [&] { ++redos; });
    tab()->SetFocus();
    ASSERT_TRUE(pump_until([this] { return wxWindow::FindFocus() == tab(); }));
    // The first round sends Z with Shift and the second Y without it, so two redos mean that both
    // keys are bound.
    for (const bool shift_z : {true, false}) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = shift_z ? 'Z' : 'Y';
        key.m_controlDown = true;
        key.m_shiftDown = shift_z;
        EXPECT_TRUE(route_shortcut_key(key)) << shift_z;
    }
    EXPECT_EQ(redos, 2);
}

TEST_F(python_panel_test, plain_typing_in_a_tab_never_runs_a_window_key)
{
    int runs = 0;
    add_command("test_plain_key", [&] { ++runs; });
    shortcut_manager window_keys(frame_);
    // A key without modifiers is also an ordinary letter, so with the focus in a tab it must stay
    // text.
    window_keys.add_shortcut("test_plain_key", 'P', 0);
    tab()->SetFocus();
    ASSERT_TRUE(pump_until([this] { return wxWindow::FindFocus() == tab(); }));
    wxKeyEvent p(wxEVT_KEY_DOWN);
    p.m_keyCode = 'P';
    // False tells the caller that the key was not used as a shortcut, so it can go on to the
    // editor as typing.
    EXPECT_FALSE(route_shortcut_key(p));
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace pelarn::test
