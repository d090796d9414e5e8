/*
 * Fills a two-column grid cell by cell, left to right, so each public add method adds exactly two
 * items: a label or an empty cell, and the control. One item too few or too many would shift every
 * later row. The controls come ready-made from the caller and are returned as given.
 */
#include "controls/property_sizer.h"

#include <wx/stattext.h>

namespace pelarn {

namespace {
constexpr int columns = 2;
constexpr int item_flags = wxALIGN_CENTER_VERTICAL | wxALL;
} // namespace

property_sizer::property_sizer(wxWindow* parent, int border)
    : wxFlexGridSizer(columns, 0, 0), parent_(parent), border_(border)
{
}

void property_sizer::add_label(const wxString& label, int border_sides)
{
    auto* text = new wxStaticText(parent_, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                  wxT("staticText"));
    Add(text, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | border_sides, border_);
}

void property_sizer::add_empty_cell() { Add(0, 0, 0); }

wxWindow* property_sizer::add(const wxString& label, wxWindow* window)
{
    add_label(label, wxALL);
    Add(window, 0, item_flags, border_);
    return window;
}

wxSizer* property_sizer::add_sizer(const wxString& label, wxSizer* sizer)
{
    // A sizer row's label sits flush: the sizer's own items carry the spacing.
    add_label(label, 0);
    Add(sizer, 0, item_flags, border_);
    return sizer;
}

wxWindow* property_sizer::add_single(wxWindow* window, bool left)
{
    // The order of the Add calls picks the column: an empty cell first pushes the window to the
    // right, one added afterwards completes the row.
    if (!left) add_empty_cell();
    Add(window, 0, item_flags, border_);
    if (left) add_empty_cell();
    return window;
}

wxSizer* property_sizer::add_single_sizer(wxSizer* sizer, bool left)
{
    if (!left) add_empty_cell();
    Add(sizer, 0, item_flags, border_);
    if (left) add_empty_cell();
    return sizer;
}

} // namespace pelarn
