// What the option panel tests do to a panel as a user would: find its controls by
// kind, type into a number field and commit it, click a button by id, pick a radio
// item, and take a picture of a frame for a person to look at.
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

// Every descendant window of the kind, depth first.
template <class Window>
std::vector<Window*> windows_of(wxWindow* parent)
{
    std::vector<Window*> list;
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* w = dynamic_cast<Window*>(child)) list.push_back(w);
        for (Window* deeper : windows_of<Window>(child)) list.push_back(deeper);
    }
    return list;
}

// The three number fields of the vector box at `index` in the panel.
inline std::vector<number_box*> vector_box_fields(wxWindow* panel, std::size_t index)
{
    return windows_of<number_box>(windows_of<vector_box>(panel).at(index));
}

inline void type_and_commit(number_box* field, const char* text)
{
    field->ChangeValue(wxString::FromUTF8(text));
    field->send_value_changed();
}

inline void click_button(wxWindow* panel, int id)
{
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(panel->FindWindow(id));
    panel->GetEventHandler()->ProcessEvent(e);
}

// Selects the item as a click on it would, with the selection event.
inline void pick_radio_item(wxRadioBox* box, int item)
{
    box->SetSelection(item);
    wxCommandEvent e(wxEVT_RADIOBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(item);
    box->GetEventHandler()->ProcessEvent(e);
}

// The frame as the X server shows it, written as <dir>/panel_<name>.png when
// PELARN_SCREENSHOT_DIR names a folder.
inline void screenshot_frame(wxFrame* frame, const char* name)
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
