// What the script panel's tests share: a shown frame in a fresh per-user folder
// and configuration, keys and buttons delivered as the toolkit delivers them, and a
// history clock the tests move by hand. Modal dialogs are answered with
// app/ui/modal_answers.h.
#pragma once
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "app/ui/modal_answers.h"
#include "python/gui/python_panel.h"
#include "python/gui/python_text_ctrl.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {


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
    // A panel filling the frame, as the dock window shows it.
    py::python_panel* make_panel();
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
