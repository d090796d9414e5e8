/*
 * Lets the user choose a binding type, its options and a skeleton, and turns the choice into a
 * binder. The constructor builds the controls and sets their starting values; the caller then
 * reads the result through selected_skeleton and create_binder. OK is accepted only while a
 * skeleton is selected, and the smooth options are enabled only for the smooth type.
 */
#include "models/ui/bind_skin_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "controls/property_ctrl.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_box.h"
#include "models/skeleton/skeleton.h"
#include "models/skin/rigid_skin_binder.h"
#include "models/skin/smooth_skin_binder.h"
#include "models/ui/wx_model_tree_ctrl.h"

namespace pelarn {

namespace {

constexpr int bind_skin_tree_min_height = 256;

} // namespace

// Handling wxID_OK here replaces the dialog's own closing on OK, so it can stay open when no
// skeleton is chosen. Cancel has no entry and keeps the standard behaviour.
wxBEGIN_EVENT_TABLE(bind_skin_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, bind_skin_dialog::on_ok)
    EVT_RADIOBOX(bind_skin_dialog::binding_type_id, bind_skin_dialog::on_binding_type_changed)
wxEND_EVENT_TABLE()

bind_skin_dialog::bind_skin_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Bind skin"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // The order matters: create_binder and update_option_boxes take index 0 as the smooth type.
    const wxString types[] = {_("Smooth bind"), _("Rigid bind")};
    binding_type_box_ = new wxRadioBox(this, binding_type_id, _("Binding type"), wxDefaultPosition, wxDefaultSize,
                                       2, types, 0, wxRA_SPECIFY_COLS);
    binding_type_box_->SetSelection(0);

    auto* options = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Smooth bind option"));
    auto* rows = new property_sizer(this, 2);
    falloff_rate_box_ = new slider_number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    falloff_rate_box_->set_slider_min(0.0f);
    falloff_rate_box_->set_slider_max(10.0f);
    // This starting value, not the binder's own default of 10, is what an untouched dialog gives,
    // since create_binder always sets the rate.
    falloff_rate_box_->set_value(3.0f);
    rows->add(_("Falloff rate:"), falloff_rate_box_);
    max_influences_box_ = new slider_number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    max_influences_box_->set_precision(0);
    max_influences_box_->set_slider_min(1.0f);
    max_influences_box_->set_slider_max(10.0f);
    max_influences_box_->set_value(3.0f);
    rows->add(_("Max infuluences:"), max_influences_box_);
    options->Add(rows, 0, wxALL, 2);

    auto* tree_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Choose a skeleton"));
    skeleton_tree_ = new wx_model_tree_ctrl(this, false, wxID_ANY);
    skeleton_tree_->SetMinSize(wxSize(-1, bind_skin_tree_min_height));
    tree_box->Add(skeleton_tree_, 1, wxEXPAND | wxALL, 2);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 2);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(binding_type_box_, 0, wxALL, 2);
    top->Add(options, 0, wxALL, 2);
    // The tree is the only row with a proportion, so it takes the extra height when the dialog is
    // enlarged.
    top->Add(tree_box, 1, wxEXPAND | wxALL, 2);
    top->Add(buttons, 0, wxALL, 2);
    SetSizerAndFit(top);
    // Setting the radio box from code sends no event, so the first enabling is done by hand.
    update_option_boxes();
}

skeleton* bind_skin_dialog::selected_skeleton() const
{
    // Null both when nothing is selected and when the selected model is not a skeleton.
    return dynamic_cast<skeleton*>(skeleton_tree_->get_selection());
}

std::unique_ptr<skin_binder> bind_skin_dialog::create_binder() const
{
    if (binding_type_box_->GetSelection() != 0) return std::make_unique<rigid_skin_binder>();
    auto binder = std::make_unique<smooth_skin_binder>();
    binder->set_falloff_rate(falloff_rate_box_->value());
    // Held to at least 1, because with a limit of 0 the smooth binder would give every joint the
    // weight 0.
    binder->set_max_joint(std::max(1, number_to_property<int>(max_influences_box_->value())));
    return binder;
}

// Closes with wxID_OK or, without a skeleton, shows an error and leaves the dialog as it is.
void bind_skin_dialog::press_ok()
{
    if (selected_skeleton()) {
        // Ending a modal run that is not running would assert.
        if (IsModal()) EndModal(wxID_OK);
        else SetReturnCode(wxID_OK);
        return;
    }
    wxMessageBox(_("No skeleton is selected!"), _("Error"), wxOK | wxICON_ERROR, this);
}

void bind_skin_dialog::update_option_boxes()
{
    const bool smooth = binding_type_box_->GetSelection() == 0;
    // Disabled boxes keep their values, so switching to rigid and back loses nothing.
    falloff_rate_box_->Enable(smooth);
    max_influences_box_->Enable(smooth);
}

void bind_skin_dialog::on_ok(wxCommandEvent&) { press_ok(); }

void bind_skin_dialog::on_binding_type_changed(wxCommandEvent&) { update_option_boxes(); }

} // namespace pelarn
