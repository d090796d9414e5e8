// Three number fields, X, Y and Z, that edit one vector.
#pragma once
#include <wx/panel.h>

#include "core/vector.h"

namespace pelarn {

class number_box;

// Sent once for every field that changed or was set; the id is the box's window id.
wxDECLARE_EVENT(vector_box_value_changed_event, wxCommandEvent);

class vector_box : public wxPanel {
public:
    vector_box() = default;
    vector_box(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = wxT("vector_box"));
    // Both forms add tab traversal to the style.
    bool Create(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxT("vector_box"));

    vector value() const;
    // Sets X, Y then Z; each announces itself, so the box sends three events.
    void set_value(const vector& value);
    int precision() const;
    void set_precision(int n);

private:
    void on_field_changed(wxCommandEvent& event);

    number_box* x_field_ = nullptr;
    number_box* y_field_ = nullptr;
    number_box* z_field_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace pelarn
