/*
 * Pairs a number box with a slider so that both edit one value. The number box's text is the
 * value; the slider shows it as a whole percentage of the range. A committed or set number arrives
 * as the number box's event, moves the slider and goes out as this panel's own event. A slider
 * move goes the other way, into the text. Both directions set updating_, so that an event raised
 * by the control being updated changes nothing back. Create must have made both children before
 * the other methods run.
 */
#include "controls/slider_number_box.h"

#include <algorithm>
#include <cmath>

#include <wx/sizer.h>
#include <wx/slider.h>

#include "controls/number_box.h"
#include "util/scoped_flag.h"

namespace pelarn {

wxDEFINE_EVENT(slider_number_box_value_changed_event, wxCommandEvent);

wxBEGIN_EVENT_TABLE(slider_number_box, wxPanel)
    EVT_COMMAND(wxID_ANY, number_box_value_changed_event, slider_number_box::on_text_changed)
    EVT_SLIDER(wxID_ANY, slider_number_box::on_slider_updated)
    EVT_SCROLL_CHANGED(slider_number_box::on_slider_changed)
wxEND_EVENT_TABLE()

namespace {

// The slider's positions; a position is a percentage of [slider_min, slider_max].
constexpr int slider_steps = 100;
const wxSize slider_field_size(60, 18);
// GTK 3 draws a slider no lower than its theme allows (24 pixels and more), so
// the height is the toolkit's.
const wxSize slider_size(100, -1);
constexpr int child_gap = 2;

} // namespace

slider_number_box::slider_number_box(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, pos, size, style | wxTAB_TRAVERSAL, name);
}

bool slider_number_box::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
{
    if (!wxPanel::Create(parent, id, pos, size, style, name)) return false;
    text_ = new number_box(this, wxID_ANY, wxDefaultPosition, slider_field_size, 0, wxT("text"));
    slider_ = new wxSlider(this, wxID_ANY, 0, 0, slider_steps, wxDefaultPosition, slider_size,
                           wxSL_HORIZONTAL, wxDefaultValidator, wxT("slider"));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(text_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, child_gap);
    sizer->Add(slider_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, child_gap);
    SetSizerAndFit(sizer);
    return true;
}

float slider_number_box::value() const { return text_->value(); }

// The number box announces the new text at once, and on_text_changed moves the slider and sends
// this panel's event before the call returns.
void slider_number_box::set_value(float v) { text_->set_value(v); }

void slider_number_box::focus_number()
{
    text_->SetFocus();
    text_->SelectAll();
}

int slider_number_box::precision() const { return text_->precision(); }

void slider_number_box::set_precision(int n) { text_->set_precision(n); }

// Moves only the slider: the number stays, even outside the new range, and no change is announced.
void slider_number_box::set_slider_min(float v)
{
    if (v == slider_min_) return;
    slider_min_ = v;
    update_slider();
}

void slider_number_box::set_slider_max(float v)
{
    if (v == slider_max_) return;
    slider_max_ = v;
    update_slider();
}

void slider_number_box::send_value_changed()
{
    wxCommandEvent event(slider_number_box_value_changed_event, GetId());
    event.SetEventObject(this);
    event.SetString(text_->GetValue());
    HandleWindowEvent(event);
}

void slider_number_box::update_slider()
{
    const scoped_flag guard(updating_);
    const double span = double(slider_max_) - double(slider_min_);
    // With a range of -1 to 1, 0.5 gives 1.5 / 2 * 100 = 75. With both ends at 1, 2 gives infinity
    // and so 100, while 1 gives NaN and so 0.
    const double position = (double(text_->value()) - slider_min_) / span * slider_steps;
    // An empty range or a value outside it has no place on the slider: it rests at
    // the nearer end (or the left one), never at an undefined position.
    int p = 0;
    if (std::isfinite(position)) p = int(std::trunc(std::clamp(position, 0.0, double(slider_steps))));
    else if (position > 0) p = slider_steps;
    slider_->SetValue(p);
}

void slider_number_box::update_text()
{
    // Without the guard the slider could slip back, as its position is truncated: in a range of 0
    // to 1, position 29 writes 0.29, which as a float lies just below that and gives 28.
    const scoped_flag guard(updating_);
    const float span = slider_max_ - slider_min_;
    text_->set_value(slider_min_ + slider_->GetValue() * span / slider_steps);
}

void slider_number_box::on_text_changed(wxCommandEvent&)
{
    if (updating_) return;
    update_slider();
    send_value_changed();
}

// Dragging updates the text only; listeners are told by on_slider_changed, when the move ends.
void slider_number_box::on_slider_updated(wxCommandEvent&)
{
    if (updating_) return;
    update_text();
}

void slider_number_box::on_slider_changed(wxScrollEvent&)
{
    if (updating_) return;
    update_text();
    send_value_changed();
}

} // namespace pelarn
