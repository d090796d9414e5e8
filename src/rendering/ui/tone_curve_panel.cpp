/*
 * Binds a curve view, an interpolation choice and two buttons to one curve at a time. The view
 * holds the curve pointer and the panel asks it for it, so the two cannot disagree. User input
 * goes from the handlers to the curve, and the curve's changed signal sets the choice. The range
 * button touches only the view and works without a curve.
 */
#include "rendering/ui/tone_curve_panel.h"

#include <boost/any.hpp>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "rendering/tone_curve.h"
#include "rendering/ui/tone_curve_view.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(tone_curve_panel, wxPanel)
    EVT_BUTTON(tone_curve_panel::init_curve_id, tone_curve_panel::on_init_curve)
    EVT_BUTTON(tone_curve_panel::init_range_id, tone_curve_panel::on_init_range)
    EVT_CHOICE(tone_curve_panel::interpolation_id, tone_curve_panel::on_interpolation)
wxEND_EVENT_TABLE()

tone_curve_panel::tone_curve_panel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"))
{
    view_ = new tone_curve_view(this, wxID_ANY, wxDefaultPosition, wxSize(100, 100), 0);
    // The position of an item is the interpolation type passed to the curve, so reordering the
    // items would change what each one selects.
    const wxString items[] = {_("Linear interpolation"), _("Cubic interpolation"), _("Step interpolation")};
    choice_ = new wxChoice(this, interpolation_id, wxDefaultPosition, wxDefaultSize, 3, items, 0,
                           wxDefaultValidator, wxT("choice"));
    auto* init_curve = new wxButton(this, init_curve_id, _("Init curve"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, wxT("button"));
    auto* init_range = new wxButton(this, init_range_id, _("Init range "), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, wxT("button"));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(init_curve, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    buttons->Add(init_range, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(choice_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(buttons, 0, wxALL, 2);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(view_, 1, wxEXPAND | wxALL, 2);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    SetSizer(top);
}

tone_curve* tone_curve_panel::curve() const { return view_->curve(); }

void tone_curve_panel::set_curve(tone_curve* curve)
{
    // Binding the same curve again keeps the existing connection.
    if (curve == view_->curve())
        return;
    // The old curve is released before the null test, so a null curve leaves the panel listening
    // to nothing.
    curve_connection_.disconnect();
    view_->set_curve(curve);
    if (!curve)
        return;
    curve_connection_ = curve->changed.connect([this](const event_args& e) { on_curve_changed(e); });
    show_interpolation(*curve);
}

void tone_curve_panel::show_interpolation(const tone_curve& curve)
{
    // A type outside the list (a script may store any) shows no item.
    const int type = curve.get_interpolation_type();
    // With three items, type 2 selects the last one, while 3 or -1 selects none. SetSelection
    // sends no command event, so following the curve does not write back to it.
    choice_->SetSelection(type >= 0 && type < static_cast<int>(choice_->GetCount()) ? type : wxNOT_FOUND);
}

void tone_curve_panel::on_curve_changed(const event_args& e)
{
    // The sender must hold exactly a tone_curve pointer; for another type, even a pointer to
    // const, the cast throws.
    show_interpolation(*boost::any_cast<tone_curve*>(e.sender()));
}

void tone_curve_panel::on_init_curve(wxCommandEvent&)
{
    if (tone_curve* c = curve())
        c->init(false);
}

void tone_curve_panel::on_init_range(wxCommandEvent&) { view_->reset_range(); }

void tone_curve_panel::on_interpolation(wxCommandEvent&)
{
    tone_curve* c = curve();
    if (c && choice_->GetSelection() != wxNOT_FOUND)
        c->set_interpolation_type(choice_->GetSelection());
}

} // namespace pelarn
