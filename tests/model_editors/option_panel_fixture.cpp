/*
 * Builds a frame around the model editor pane and lets a test work its controls as a user would.
 * The helpers set a control's value and then send the event themselves, because wxWidgets sends
 * none for ChangeValue or SetSelection. SetUp runs the base fixture first and TearDown runs it
 * last, so the windows exist only while the editor state does.
 */
#include "model_editors/option_panel_fixture.h"

#include <cstdlib>

#include <wx/sizer.h>

#include "support/gui_test_helpers.h"

namespace pelarn::test {

void option_panel_test::SetUp()
{
    editor_test::SetUp();
    frame = new wxFrame(nullptr, wxID_ANY, "Model editor", wxDefaultPosition, wxSize(420, 520));
    pane = new model_editor_property_panel(frame);
    add_model_editor_panels(*pane);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pane, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    pump_events();
}

void option_panel_test::TearDown()
{
    // Leaves no editor current while the panels still exist, before their frame goes.
    model_editor_manager::instance().set_current(nullptr);
    frame->Destroy();
    // Destroy only schedules a top-level window for deletion; handling the events lets it go
    // before the next test.
    pump_events();
    editor_test::TearDown();
}

std::vector<number_box*> option_panel_test::vector_fields(wxWindow* panel, std::size_t index)
{
    // at() throws when the panel has fewer vector boxes, where [] would read past the end.
    return children_of<number_box>(children_of<vector_box>(panel).at(index));
}

void option_panel_test::type_into(number_box* field, const char* text)
{
    field->ChangeValue(wxString::FromUTF8(text));
    field->send_value_changed();
}

void option_panel_test::click(wxWindow* panel, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(panel->FindWindow(id));
    panel->GetEventHandler()->ProcessEvent(e);
}

void option_panel_test::pick_radio_item(wxRadioBox* box, int item)
{
    box->SetSelection(item);
    wxCommandEvent e(wxEVT_RADIOBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(item);
    box->GetEventHandler()->ProcessEvent(e);
}

void option_panel_test::screenshot(const char* name)
{
    const char* dir = std::getenv("PELARN_SCREENSHOT_DIR");
    if (!dir) return;
    frame->Raise();
    frame->Refresh();
    frame->Update();
    // Gives the repaint time to reach the screen before the picture is taken.
    pump_events(20);
    const wxRect r = frame->GetScreenRect();
    const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d %s/panel_%s.png", r.width,
                                              r.height, r.x, r.y, dir, name);
    EXPECT_EQ(std::system(command.utf8_str().data()), 0);
}

} // namespace pelarn::test
