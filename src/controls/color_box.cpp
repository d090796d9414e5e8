#include "controls/color_box.h"

#include <cmath>

#include <wx/colordlg.h>

namespace pelarn {

wxDEFINE_EVENT(color_box_color_changed_event, wxCommandEvent);

wxBEGIN_EVENT_TABLE(color_box, wxControl)
    EVT_LEFT_DOWN(color_box::on_left_down)
    EVT_MOTION(color_box::on_motion)
    EVT_LEFT_UP(color_box::on_left_up)
    EVT_MOUSE_CAPTURE_LOST(color_box::on_capture_lost)
wxEND_EVENT_TABLE()

namespace {

constexpr float byte_scale = 255.0f;
const wxSize min_size(24, 16);

// One record for every colour box: custom colours chosen in one dialog are offered
// in the next until the program ends.
wxColourData& shared_dialog_data()
{
    static wxColourData data;
    return data;
}

// 0..1 to a byte, truncating; NaN counts as 0.
unsigned char to_byte(float channel)
{
    if (!(channel > 0.0f)) return 0;
    if (channel > 1.0f) channel = 1.0f;
    return static_cast<unsigned char>(std::trunc(channel * byte_scale));
}

} // namespace

color_box::color_box(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

bool color_box::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
{
    if (!wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, name)) return false;
    SetBackgroundColour(*wxWHITE);
    SetMinSize(min_size);
    return true;
}

color_t<float> color_box::color() const
{
    const wxColour c = GetBackgroundColour();
    return color_t<float>(c.Red() / byte_scale, c.Green() / byte_scale, c.Blue() / byte_scale);
}

void color_box::set_color(const color_t<float>& c)
{
    if (c == color()) return;
    SetBackgroundColour(wxColour(to_byte(c.r), to_byte(c.g), to_byte(c.b), wxALPHA_OPAQUE));
    Refresh(true);
    wxCommandEvent event(color_box_color_changed_event, GetId());
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

void color_box::choose_color()
{
    wxColourData& data = shared_dialog_data();
    data.SetChooseFull(true);
    data.SetColour(GetBackgroundColour());
    wxColourDialog dialog(wxGetTopLevelParent(this), &data);
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) return;
    data = dialog.GetColourData();
    const wxColour chosen = data.GetColour();
    set_color(color_t<float>(chosen.Red() / byte_scale, chosen.Green() / byte_scale,
                             chosen.Blue() / byte_scale));
}

void color_box::on_left_down(wxMouseEvent&)
{
    if (!HasCapture()) CaptureMouse();
}

void color_box::on_motion(wxMouseEvent&)
{
    // Consumed: a press on the swatch is a click, never a drag of anything else.
}

void color_box::on_left_up(wxMouseEvent& event)
{
    if (HasCapture()) ReleaseMouse();
    // Releasing outside the swatch is how the user takes a press back.
    if (GetClientRect().Contains(event.GetPosition())) choose_color();
}

void color_box::on_capture_lost(wxMouseCaptureLostEvent&)
{
    // The toolkit took the mouse away (another window popped up): nothing to undo.
}

} // namespace pelarn
