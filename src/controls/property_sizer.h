// The two-column layout of property rows: a right-aligned label, then the control.
#pragma once
#include <wx/sizer.h>

namespace pelarn {

class property_sizer : public wxFlexGridSizer {
public:
    // Labels become children of parent; every row uses border pixels.
    property_sizer(wxWindow* parent, int border);

    wxWindow* add(const wxString& label, wxWindow* window);
    wxSizer* add_sizer(const wxString& label, wxSizer* sizer);
    // One item in the left (true) or right column, an empty cell in the other.
    wxWindow* add_single(wxWindow* window, bool left);
    wxSizer* add_single_sizer(wxSizer* sizer, bool left);

private:
    void add_label(const wxString& label, int border_sides);
    void add_empty_cell();

    wxWindow* parent_;
    int border_;
};

} // namespace pelarn
