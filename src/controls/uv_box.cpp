/*
 * Builds a panel of two number fields and turns their separate change events into one kind of
 * event of its own. Create has to succeed before a value or precision is read or set, since those
 * calls go straight to the fields it makes. The event carries no coordinate, so a listener reads
 * it back with value().
 */
#include "controls/uv_box.h"

#include <wx/sizer.h>

#include "controls/number_box.h"
#include "controls/number_field_row.h"

namespace pelarn {

wxDEFINE_EVENT(uv_box_value_changed_event, wxCommandEvent);

wxBEGIN_EVENT_TABLE(uv_box, wxPanel)
    EVT_COMMAND(wxID_ANY, number_box_value_changed_event, uv_box::on_field_changed)
wxEND_EVENT_TABLE()

namespace {
// Texture coordinates need finer steps than positions.
constexpr int uv_precision = 3;
} // namespace

uv_box::uv_box(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos,
               const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, horizontal, pos, size, style | wxTAB_TRAVERSAL, name);
}

bool uv_box::Create(wxWindow* parent, wxWindowID id, bool horizontal, const wxPoint& pos,
                    const wxSize& size, long style, const wxString& name)
{
    if (!wxPanel::Create(parent, id, pos, size, style, name)) return false;
    auto* sizer = new wxBoxSizer(horizontal ? wxHORIZONTAL : wxVERTICAL);
    u_field_ = add_number_field_row(this, sizer, wxT("U"), horizontal);
    v_field_ = add_number_field_row(this, sizer, wxT("V"), horizontal);
    SetSizerAndFit(sizer);
    // Has to follow both rows, because it writes through their field pointers.
    set_precision(uv_precision);
    return true;
}

uv uv_box::value() const { return uv(u_field_->value(), v_field_->value()); }

void uv_box::set_value(const uv& value)
{
    u_field_->set_value(value.u);
    v_field_->set_value(value.v);
}

int uv_box::precision() const { return u_field_->precision(); }

void uv_box::set_precision(int n)
{
    u_field_->set_precision(n);
    v_field_->set_precision(n);
}

void uv_box::on_field_changed(wxCommandEvent&)
{
    // The field's event is not skipped, so it stops here and parents see this one instead.
    wxCommandEvent event(uv_box_value_changed_event, GetId());
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

} // namespace pelarn
