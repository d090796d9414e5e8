// What the option panel tests do to panels alike: find their controls, type into a
// number field as a user would (the field sends its change), press a button, and
// take a picture of a frame when PELARN_SCREENSHOT_DIR names a folder.
#pragma once
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/window.h>

#include "controls/number_box.h"
#include "controls/vector_box.h"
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

} // namespace pelarn::test
