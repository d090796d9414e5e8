// A colour swatch: the window's background is the colour; a click opens the colour
// dialog.
#pragma once
#include <wx/control.h>

#include "core/color.h"

namespace pelarn {

// Sent when the colour changed; the id is the box's window id.
wxDECLARE_EVENT(color_box_color_changed_event, wxCommandEvent);

class color_box : public wxControl {
public:
    color_box() = default;
    color_box(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0,
              const wxString& name = wxT("color_box"));
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxT("color_box"));

    // The shown colour, each channel a byte over 255.
    color_t<float> color() const;
    // Channels are clamped to 0..1 and stored as bytes; an equal colour changes nothing.
    void set_color(const color_t<float>& c);
    // Runs the colour dialog from the current colour and takes its choice.
    void choose_color();

private:
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
