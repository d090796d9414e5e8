/*
 * Builds one row of a box of number fields; the windows belong to `parent`, the sizers only place
 * them.
 */
#include "controls/number_field_row.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/number_box.h"

namespace pelarn {

namespace {
const wxSize row_field_size(60, 18);
constexpr int gap = 2;
} // namespace

number_box* add_number_field_row(wxWindow* parent, wxSizer* outer, const wxString& label,
                                 bool horizontal)
{
    // Side by side, the gaps separate the rows left and right; stacked, above and below.
    const int sides = horizontal ? (wxLEFT | wxRIGHT) : (wxTOP | wxBOTTOM);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Stacked rows have gaps only above and below, so wxRIGHT keeps the label off the field.
    row->Add(new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                              wxT("staticText")),
             0, wxALIGN_CENTER_VERTICAL | sides | wxRIGHT, gap);
    auto* field = new number_box(parent, wxID_ANY, wxDefaultPosition, row_field_size, 0, wxT("text"));
    row->Add(field, 1, sides, gap);
    // Side by side, rows share the outer width by proportion; stacked, each keeps its height.
    if (horizontal) outer->Add(row, 1, 0, 0);
    else outer->Add(row, 0, wxEXPAND, 0);
    return field;
}

} // namespace pelarn
