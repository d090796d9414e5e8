/*
 * Builds a modal question around a slider_number_box that runs from 0 to 100 and starts at 80. OK
 * passes through Validate, and the caller reads quality() once ShowModal has returned; the value
 * comes straight from the child control, so the dialog object must still exist then.
 */
#include "controls/jpeg_quality_dialog.h"

#include <cmath>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/slider_number_box.h"

namespace pelarn {

namespace {
constexpr float min_quality = 0.0f;
constexpr float max_quality = 100.0f;
constexpr float initial_quality = 80.0f;
constexpr int text_border = 8;
constexpr int control_border = 4;
} // namespace

jpeg_quality_dialog::jpeg_quality_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("JPEG quality setting"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxT("dialog"))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Set JPEG quality in range from 0 to 100"),
                                wxDefaultPosition, wxDefaultSize, 0, wxT("staticText")),
               0, wxALL, text_border);

    quality_box_ = new slider_number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                         wxT("slider_number_box"));
    quality_box_->set_precision(0);
    quality_box_->set_slider_min(min_quality);
    quality_box_->set_slider_max(max_quality);
    quality_box_->set_value(initial_quality);
    sizer->Add(quality_box_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, control_border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, wxT("button"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, control_border);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, control_border);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, control_border);
    // Comes last, since the fit measures the controls added so far.
    SetSizerAndFit(sizer);
}

// A value of 79.9 gives 79. After OK, Validate has already held the value within the slider's
// range.
int jpeg_quality_dialog::quality() const { return int(std::trunc(quality_box_->value())); }

// wxDialog calls this for the OK button and closes only when it returns true. Both ends count as
// valid: 0 and 100 pass, 100.5 would not.
bool jpeg_quality_dialog::Validate()
{
    const float v = quality_box_->value();
    return v >= quality_box_->slider_min() && v <= quality_box_->slider_max();
}

} // namespace pelarn
