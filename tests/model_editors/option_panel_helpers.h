// What the option panel tests do to panels alike: the "Model editor" pane with every
// option panel in a frame, finding the controls, typing into a number field as a
// user would (the field sends its change), pressing a button, and a picture of the
// frame when PELARN_SCREENSHOT_DIR names a folder.
#pragma once
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/window.h>

#include <wx/sizer.h>

#include "app/ui/dock_windows.h"
#include "controls/number_box.h"
#include "controls/vector_box.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/ui/model_editor_property_panel.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {

// Every window of the kind below `parent`, depth first.
template <class Window>
std::vector<Window*> children_of(wxWindow* parent)
{
    std::vector<Window*> list;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* w = dynamic_cast<Window*>(child)) list.push_back(w);
        for (Window* deeper : children_of<Window>(child)) list.push_back(deeper);
    }
    return list;
}

// The three number fields of the vector box at `index` in the panel.
inline std::vector<number_box*> vector_fields(wxWindow* panel, std::size_t index)
{
    return children_of<number_box>(children_of<vector_box>(panel).at(index));
}

inline void type_into(number_box* field, const char* text)
{
    field->ChangeValue(wxString::FromUTF8(text));
    field->send_value_changed();
}

inline void click(wxWindow* panel, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(panel->FindWindow(id));
    panel->GetEventHandler()->ProcessEvent(e);
}

// Chooses item i of a radio box as a click on it would.
inline void choose_radio(wxRadioBox* box, int i)
{
    box->SetSelection(i);
    wxCommandEvent e(wxEVT_RADIOBOX, box->GetId());
    e.SetInt(i);
    e.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(e);
}

// The frame as the X server shows it, for a person to look at; only when asked for.
inline void frame_screenshot(wxFrame* frame, const char* name)
{
    const char* dir = std::getenv("PELARN_SCREENSHOT_DIR");
    if (!dir) return;
    frame->Raise();
    frame->Refresh();
    frame->Update();
    pump_events(20);
    const wxRect r = frame->GetScreenRect();
    const wxString command = wxString::Format("import -window root -crop %dx%d+%d+%d %s/panel_%s.png", r.width,
                                              r.height, r.x, r.y, dir, name);
    EXPECT_EQ(std::system(command.utf8_str().data()), 0);
}

// The pane in a frame of the given height; editors are added by the tests.
class option_pane_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Model editor", wxDefaultPosition, wxSize(420, frame_height));
        pane = new model_editor_property_panel(frame);
        add_model_editor_panels(*pane);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        pump_events();
    }
    void TearDown() override
    {
        model_editor_manager::instance().set_current(nullptr);
        frame->Destroy();
        pump_events();
        editor_test::TearDown();
    }

    // Hands the editor to the manager without making it current.
    template <class Editor>
    Editor* add()
    {
        auto* e = new Editor();
        model_editor_manager::instance().add_editor(e);
        return e;
    }

    void screenshot(const char* name) { frame_screenshot(frame, name); }

    int frame_height = 520;
    wxFrame* frame = nullptr;
    model_editor_property_panel* pane = nullptr;
};

} // namespace pelarn::test
