/*
 * Joins three number fields into one panel that reads and writes a whole vector. Create makes the
 * fields, and the accessors use them unchecked, so it has to succeed first. A change in a field
 * comes up as that field's event and leaves as the box's own.
 */
#include "controls/vector_box.h"

#include <wx/sizer.h>

#include "controls/number_box.h"
#include "controls/number_field_row.h"

namespace pelarn {

wxDEFINE_EVENT(vector_box_value_changed_event, wxCommandEvent);

wxBEGIN_EVENT_TABLE(vector_box, wxPanel)
    EVT_COMMAND(wxID_ANY, number_box_value_changed_event, vector_box::on_field_changed)
wxEND_EVENT_TABLE()

vector_box::vector_box(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, horizontal, pos, size, style, name);
}

bool vector_box::Create(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos,
                        const wxSize& size, long style, const wxString& name)
{
    // On failure the three field pointers stay null and no sizer is made.
    if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL, name)) return false;
    auto* sizer = new wxBoxSizer(horizontal ? wxHORIZONTAL : wxVERTICAL);
    x_field_ = add_number_field_row(this, sizer, wxT("X"), horizontal);
    y_field_ = add_number_field_row(this, sizer, wxT("Y"), horizontal);
    z_field_ = add_number_field_row(this, sizer, wxT("Z"), horizontal);
    // The panel now owns the sizer and shrinks or grows to fit the rows, which also sets its
    // minimum size.
    SetSizerAndFit(sizer);
    return true;
}

vector vector_box::value() const
{
    return vector(x_field_->value(), y_field_->value(), z_field_->value());
}

void vector_box::set_value(const vector& value)
{
    x_field_->set_value(value.x);
    y_field_->set_value(value.y);
    z_field_->set_value(value.z);
}

// X answers for all three, as set_precision gives them the same number.
int vector_box::precision() const { return x_field_->precision(); }

void vector_box::set_precision(int n)
{
    x_field_->set_precision(n);
    y_field_->set_precision(n);
    z_field_->set_precision(n);
}

void vector_box::on_field_changed(wxCommandEvent&)
{
    wxCommandEvent event(vector_box_value_changed_event, GetId());
    // Lets a handler shared by several boxes tell which one changed.
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

} // namespace pelarn
