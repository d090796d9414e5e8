/*
 * Asks for an image size and a UV range and hands them back through accessors. The input fields
 * themselves hold the state: the accessors read them anew on each call, and both the constructor
 * and the Default button fill them through set_defaults. Width and height go through one
 * truncation that Validate uses as well, so the size that was checked is the size the caller gets.
 */
#include "commands/save_uv_size_dialog.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "commands/ok_cancel_default_buttons.h"
#include "controls/number_box.h"
#include "controls/property_sizer.h"
#include "controls/uv_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(save_uv_size_dialog, wxDialog)
    EVT_BUTTON(wxID_DEFAULT, save_uv_size_dialog::on_default)
wxEND_EVENT_TABLE()

namespace {

// Truncation toward zero without the undefined conversion of a number beyond int.
int uv_size_dialog_truncate(float value)
{
    // NaN and the infinities become 0, which the size check then refuses.
    if (!std::isfinite(value)) return 0;
    // 2147483520 is 2^31 - 128, the largest float below 2^31; the next float is 2^31 itself, which
    // a 32-bit int cannot hold. Between the limits 512.9 gives 512 and -0.5 gives 0.
    if (value >= 2147483520.0f) return 2147483520;
    if (value <= -2147483520.0f) return -2147483520;
    return static_cast<int>(value);
}

bool uv_size_dialog_valid(int side) { return side >= 1 && side <= save_uv_size_dialog::max_size; }

} // namespace

save_uv_size_dialog::save_uv_size_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("UV image size and range"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxT("dialog"))
{
    uv_min_ = new uv_box(this, wxID_ANY, true, wxDefaultPosition, wxDefaultSize, 0, wxT("uv_box"));
    uv_max_ = new uv_box(this, wxID_ANY, true, wxDefaultPosition, wxDefaultSize, 0, wxT("uv_box"));
    width_ = new number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("text"));
    height_ = new number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("text"));
    width_->set_precision(0);
    height_->set_precision(0);

    auto* rows = new property_sizer(this, 2);
    rows->add(_("Image width:"), width_);
    rows->add(_("Image height:"), height_);
    rows->add(_("UV min:"), uv_min_);
    rows->add(_("UV max:"), uv_max_);
    // The four fields must exist by now, since set_defaults writes through their pointers.
    set_defaults();

    wxSizer* buttons = make_ok_cancel_default_buttons(this);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, _("Input UV image size and range:"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxT("staticText")),
                0, wxALL, 4);
    column->Add(rows, 0, wxALL, 4);
    column->Add(buttons, 0, wxALL, 4);
    SetSizerAndFit(column);
}

pelarn::uv save_uv_size_dialog::uv_min() const { return uv_min_->value(); }

pelarn::uv save_uv_size_dialog::uv_max() const { return uv_max_->value(); }

int save_uv_size_dialog::width() const { return uv_size_dialog_truncate(width_->value()); }

int save_uv_size_dialog::height() const { return uv_size_dialog_truncate(height_->value()); }

void save_uv_size_dialog::set_defaults()
{
    uv_min_->set_value(pelarn::uv(0.0f, 0.0f));
    uv_max_->set_value(pelarn::uv(1.0f, 1.0f));
    width_->set_value(static_cast<float>(default_size));
    height_->set_value(static_cast<float>(default_size));
}

bool save_uv_size_dialog::Validate()
{
    // The standard OK handling of wxDialog calls Validate and keeps the dialog open when it
    // returns false. For each side 2048.9 reads as 2048 and passes, while 2049 is refused.
    if (uv_size_dialog_valid(width()) && uv_size_dialog_valid(height())) return true;
    wxMessageBox(_("Invalid image size"), _("Error"), wxOK | wxICON_ERROR, nullptr);
    return false;
}

// Only the fields change; the dialog stays open, so the user can go on from the defaults.
void save_uv_size_dialog::on_default(wxCommandEvent&) { set_defaults(); }

} // namespace pelarn
