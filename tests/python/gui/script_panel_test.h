// What the script panel's tests share: a shown frame in a fresh per-user folder
// and configuration, keys and buttons delivered as the toolkit delivers them, a
// history clock the tests move by hand, and the answers to modal dialogs.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "python/gui/python_text_ctrl.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

// Answers the dialogs of one test without showing them. Message boxes take the
// queued answers (wxID_YES, wxID_NO, wxID_CANCEL; OK when none is queued) and
// their texts are kept, with what `on_message` returns at that moment; file
// dialogs pick the queued path or, when none is queued, are cancelled; font
// dialogs choose `font` when it is set and are cancelled otherwise; other dialogs
// are given to `on_other`, which returns the button (wxID_NONE runs it for real).
class dialog_answers : public wxModalDialogHook {
public:
    dialog_answers() { Register(); }
    ~dialog_answers() override { Unregister(); }
    dialog_answers(const dialog_answers&) = delete;
    dialog_answers& operator=(const dialog_answers&) = delete;

    std::deque<int> message_answers;
    std::vector<std::string> messages;
    std::vector<std::string> titles;
    std::function<std::string()> on_message;
    std::vector<std::string> seen_at_message;

    std::deque<std::string> file_paths;
    int file_dialogs = 0;

    wxFont font;
    int font_dialogs = 0;

    std::function<int(wxDialog*)> on_other;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// A frame of the size the dock window gets, shown, in a per-user folder of its own
// with an empty configuration; the tab settings start as on a fresh configuration.
class script_gui_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A key press: key-down, then, when nobody took the key-down, its character.
    static bool key(wxWindow* window, int code, int modifiers = wxMOD_NONE, wxChar unicode = WXK_NONE);
    // Types the characters one by one; "\n" is the Enter key.
    static void type(wxWindow* window, const wxString& characters);
    // A button press as the button sends it.
    static void click(wxWindow* dialog, int id);

    // A tab in a notebook of the frame, as the panel makes them.
    py::python_text_ctrl* add_tab();
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    static void write(const std::string& path, const std::string& bytes);

    // The history clock in milliseconds; each test starts at an hour.
    static long long now_ms;
    static void advance_clock(long long ms) { now_ms += ms; }

    wxFrame* frame_ = nullptr;
    std::string folder_;

private:
    std::string old_home_;
};

} // namespace pelarn::test
