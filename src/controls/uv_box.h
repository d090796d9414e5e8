// Two number fields, U and V, that edit one texture coordinate.
#pragma once
#include <wx/panel.h>

#include "core/uv.h"

namespace pelarn {

class number_box;

// Sent once for every field that changed or was set; the id is the box's window id.
wxDECLARE_EVENT(uv_box_value_changed_event, wxCommandEvent);

class uv_box : public wxPanel {
public:
    uv_box() = default;
    // Adds tab traversal to the style.
    uv_box(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxT("uv_box"));
    bool Create(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxT("uv_box"));

    uv value() const;
    // Sets U then V; each announces itself, so the box sends two events.
    void set_value(const uv& value);
    int precision() const;
    void set_precision(int n);

private:
    void on_field_changed(wxCommandEvent& event);

    number_box* u_field_ = nullptr;
    number_box* v_field_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
