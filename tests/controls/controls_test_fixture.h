// A frame to hold the controls under test, counters for their events and helpers
// that drive them like a user.
#pragma once
#include <string>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "support/gui_test_helpers.h"

namespace pelarn::test {

// Counts the command events of one type that reach a window, with the last one's
// id and string. Skips them, so later handlers see them too.
class command_counter {
public:
    command_counter(wxEvtHandler* target, const wxEventTypeTag<wxCommandEvent>& type)
        : target_(target), type_(type)
    {
        target_->Bind(type_, &command_counter::on_event, this);
    }
    ~command_counter() { target_->Unbind(type_, &command_counter::on_event, this); }
    command_counter(const command_counter&) = delete;
    command_counter& operator=(const command_counter&) = delete;

    int count = 0;
    int last_id = wxID_NONE;
    std::string last_string;

private:
    void on_event(wxCommandEvent& event)
    {
        ++count;
        last_id = event.GetId();
        last_string = event.GetString().utf8_str().data();
        event.Skip();
    }

    wxEvtHandler* target_;
    wxEventTypeTag<wxCommandEvent> type_;
};

// Every test gets a shown frame with a panel to parent its controls; the frame is
// destroyed after the test. wx asserts fail the test.
class controls_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives the keyboard focus to the window as a user would: the pointer over the
    // frame (Xvfb focuses the window under the pointer), then the window itself.
    void focus(wxWindow* window);
    // Types text through the X server into the focused window.
    void type(const std::string& text);
    void press_key(int key_code, int modifiers = wxMOD_NONE);
    // Clicks into the centre of another control, which takes the focus away.
    void click_elsewhere();
    // Lays the panel out after controls were added to its sizer.
    void layout();

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxWindow* other = nullptr;  // a plain text field that can take the focus
    wxUIActionSimulator simulator;
};

} // namespace pelarn::test
