// The labelled number fields shared by the uv and vector boxes.
#pragma once
#include <wx/string.h>

class wxWindow;
class wxSizer;

namespace pelarn {

class number_box;

// Adds a label and a number field in a row of their own to `outer`, laid out for a
// horizontal or vertical box, and returns the field.
number_box* add_number_field_row(wxWindow* parent, wxSizer* outer, const wxString& label,
                                 bool horizontal);

} // namespace pelarn
