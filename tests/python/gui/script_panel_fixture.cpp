/*
 * Each test runs with HOME pointing at a temporary folder, an emptied configuration, neutral tab
 * settings and a clock that reads now_ms; teardown resets all of these. Keys and clicks are events
 * handed straight to a window's handlers, so no real keyboard, mouse or focus takes part. Tabs and
 * panels are built on the frame that the setup shows, so they are of use only between setup and
 * teardown.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/notebook.h>
#include <wx/sizer.h>

#include "core/pelarn_config.h"
#include "python/gui/script_panel_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {

namespace fs = std::filesystem;

long long script_gui_test::now_ms = 0;

void script_gui_test::SetUp()
{
    fail_on_wx_asserts();
    const char* old = std::getenv("HOME");
    old_home_ = old ? old : "";
    folder_ = make_temp_dir("pelarn-script-panel");
    fs::create_directories(folder_ + "/.pelarn");
    ::setenv("HOME", folder_.c_str(), 1);
    pelarn_config::instance().clear();
    py::python_text_ctrl::set_indent_spaces(0);
    py::python_text_ctrl::set_auto_inserted_string(wxEmptyString);
    now_ms = 3600 * 1000;
    // The lambda captures nothing and reads the static counter at each call, so advance_clock
    // takes effect at the next reading.
    py::python_text_ctrl::set_clock([] { return now_ms; });
    frame_ = new wxFrame(nullptr, wxID_ANY, wxT("scripts"), wxPoint(20, 20), wxSize(700, 560));
    frame_->Show();
    pump_events();
}

void script_gui_test::TearDown()
{
    // Destroying a top-level window is deferred to the event loop, so the pump has to follow
    // before the clock and settings are reset.
    frame_->Destroy();
    pump_events();
    py::python_text_ctrl::set_clock(nullptr);
    py::python_text_ctrl::set_indent_spaces(0);
    py::python_text_ctrl::set_auto_inserted_string(wxT("from pelarn import *\n"));
    pelarn_config::instance().clear();
    ::setenv("HOME", old_home_.c_str(), 1);
    fs::remove_all(folder_);
}

bool script_gui_test::key(wxWindow* window, int code, int modifiers, wxChar unicode)
{
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = code;
    down.m_uniChar = unicode;
    down.SetEventObject(window);
    down.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    // A handler that takes the key-down suppresses the character event, so the result is true when
    // either stage was handled.
    if (window->HandleWindowEvent(down)) return true;
    wxKeyEvent character(down);
    character.SetEventType(wxEVT_CHAR);
    return window->HandleWindowEvent(character);
}

void script_gui_test::type(wxWindow* window, const wxString& characters)
{
    for (wxUniChar c : characters) {
        // Characters from 128 up have no key code of their own here: they travel only in the
        // Unicode field, with WXK_NONE as the code.
        if (c == '\n')
            key(window, WXK_RETURN, wxMOD_NONE, WXK_RETURN);
        else
            key(window, c.GetValue() < 128 ? static_cast<int>(c.GetValue()) : WXK_NONE, wxMOD_NONE,
                static_cast<wxChar>(c.GetValue()));
    }
}

void script_gui_test::click(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

py::python_text_ctrl* script_gui_test::add_tab()
{
    auto* notebook = new wxNotebook(frame_, wxID_ANY, wxPoint(0, 0), wxSize(500, 400));
    auto* tab = new py::python_text_ctrl(notebook);
    notebook->AddPage(tab, tab->display_name(), true);
    frame_->SendSizeEvent();
    pump_events();
    return tab;
}

py::python_panel* script_gui_test::make_panel()
{
    auto* panel = new py::python_panel(frame_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Layout();
    pump_events();
    return panel;
}

void script_gui_test::write(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so a test can read the file
    // straight away.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace pelarn::test
