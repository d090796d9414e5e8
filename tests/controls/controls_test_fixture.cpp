/*
 * Builds the frame, panel and text field that the control tests share, and turns simulated mouse
 * and keyboard input into handled events. Input reaches the controls only through the event loop,
 * so the helpers pump events after each action before they return.
 */
#include "controls/controls_test_fixture.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace pelarn::test {

void controls_test::SetUp()
{
    fail_on_wx_asserts();
    frame = new wxFrame(nullptr, wxID_ANY, wxT("controls"), wxPoint(20, 20), wxSize(700, 500));
    panel = new wxPanel(frame, wxID_ANY);
    other = new wxTextCtrl(panel, wxID_ANY, wxT("other"), wxDefaultPosition, wxSize(120, -1));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(other, 0, wxALL, 4);
    panel->SetSizer(sizer);
    frame->Show();
    pump_until([this] { return frame->IsShownOnScreen(); });
    pump_events();
}

void controls_test::TearDown()
{
    frame->Destroy();
    // Destroying a frame only queues its deletion; idle processing carries it out, so that no
    // frame lives on into the next test.
    wxTheApp->ProcessIdle();
    pump_events(2);
}

void controls_test::layout()
{
    panel->Layout();
    pump_events();
}

void controls_test::focus(wxWindow* window)
{
    const wxRect r = frame->GetScreenRect();
    // Four pixels above the bottom edge, clear of the controls, which the sizer stacks from the
    // top.
    simulator.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetBottom() - 4);
    pump_events();
    frame->Raise();
    window->SetFocus();
    ASSERT_TRUE(pump_until([window] { return wxWindow::FindFocus() == window; }))
        << "the window did not get the focus";
    pump_events();
}

void controls_test::type(const std::string& text)
{
    simulator.Text(text.c_str());
    pump_events(10);
}

void controls_test::press_key(int key_code, int modifiers)
{
    simulator.Char(key_code, modifiers);
    pump_events(10);
}

void controls_test::click_elsewhere()
{
    const wxRect r = other->GetScreenRect();
    simulator.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    pump_events();
    simulator.MouseClick();
    pump_until([this] { return wxWindow::FindFocus() == other; });
    pump_events();
}

} // namespace pelarn::test
