/*
 * Copies settings between the registered renderer and plain controls in two separate passes.
 * ShowModal() runs load() before the dialog appears, and the OK handler runs store() before the
 * base class closes it. Edits in between live only in the controls, so leaving by Cancel drops
 * them and the next ShowModal() overwrites them. The Default button also fills only the controls
 * and takes effect through a later OK.
 */
#include "rendering/ui/rendering_gi_details_dialog.h"

#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_box.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_ui_renderer.h"

namespace pelarn {

// Cancel has no entry: wxDialog's own handling closes the dialog, and store() is not reached.
wxBEGIN_EVENT_TABLE(rendering_gi_details_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, rendering_gi_details_dialog::on_ok)
    EVT_BUTTON(wxID_DEFAULT, rendering_gi_details_dialog::on_default)
wxEND_EVENT_TABLE()

namespace {

// These three values lie inside the slider ranges set in the constructor and should stay there if
// either is changed.
constexpr int gi_default_photon_count = 50000;
constexpr int gi_default_gather_count = 500;
constexpr int gi_default_gather_dist = 100;

// A typed number as a whole number of at least 1, truncated toward zero.
int gi_details_whole(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 1. So 0.7
    // gives 1 and 12.9 gives 12.
    if (!(v >= 1.0f))
        return 1;
    // As a float the largest int rounds up to 2147483648, which no int can hold. The test
    // therefore needs >=, since converting such a float to int is undefined.
    if (v >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

} // namespace

rendering_gi_details_dialog::rendering_gi_details_dialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("GI details"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               wxT("dialog"))
{
    // The position is the stored value: load() uses the algorithm's number as an index and store()
    // casts the index back. The order must follow rendering_gi_algorithm.
    const wxString items[] = {_("Final gathering"), _("Path tracing"), _("Photon map")};
    algorithm_choice_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, items, 0,
                                     wxDefaultValidator, wxT("choice"));
    auto slider = [this](float lo, float hi, int decimals) {
        auto* box = new slider_number_box(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                          wxT("slider_number_box"));
        box->set_slider_min(lo);
        box->set_slider_max(hi);
        box->set_precision(decimals);
        return box;
    };
    photon_count_box_ = slider(1000, 500000, 0);
    gather_count_box_ = slider(100, 10000, 0);
    // The box shows two decimals, but store() keeps the whole part: 12.75 is stored as 12.
    gather_dist_box_ = slider(10, 1000, 2);
    auto check = [this]() {
        return new wxCheckBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("check"));
    };
    auto_gathering_check_ = check();
    caustic_photons_check_ = check();

    auto* rows = new property_sizer(this, 4);
    rows->add(_("GI algorithm:"), algorithm_choice_);
    rows->add(_("Photon count:"), photon_count_box_);
    rows->add(_("Photon gathering count:"), gather_count_box_);
    rows->add(_("Photon gathering distance:"), gather_dist_box_);
    rows->add(_("Auto gathering count and distnace:"), auto_gathering_check_);
    rows->add(_("Use caustic photons:"), caustic_photons_check_);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            wxT("button"));
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_DEFAULT, _("Default"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, 4);
    // Makes Enter press OK.
    ok->SetDefault();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(rows, 0, wxALL, 4);
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 4);
    SetSizerAndFit(top);
}

void rendering_gi_details_dialog::load()
{
    const pelarn_renderer& renderer = registered_renderer();
    const int algorithm = renderer.gi_algorithm();
    // An algorithm number outside the list, such as 3 with three entries, leaves nothing selected,
    // because an invalid index must not be given to SetSelection. store() relies on this to leave
    // such a value alone.
    algorithm_choice_->SetSelection(
        algorithm >= 0 && algorithm < static_cast<int>(algorithm_choice_->GetCount()) ? algorithm : wxNOT_FOUND);
    photon_count_box_->set_value(static_cast<float>(renderer.photon_map().max_photon_count()));
    gather_count_box_->set_value(static_cast<float>(renderer.photon_map().max_gather_count()));
    gather_dist_box_->set_value(static_cast<float>(renderer.photon_map().max_gather_dist()));
    auto_gathering_check_->SetValue(renderer.photon_map().auto_gathering());
    caustic_photons_check_->SetValue(renderer.use_caustic_photons());
}

int rendering_gi_details_dialog::ShowModal()
{
    // Loading on every showing keeps edits from a cancelled one from coming back, and picks up
    // changes made to the renderer meanwhile.
    load();
    return wxDialog::ShowModal();
}

void rendering_gi_details_dialog::store()
{
    pelarn_renderer& renderer = registered_renderer();
    photon_map& photons = renderer.photon_map();
    if (algorithm_choice_->GetSelection() != wxNOT_FOUND)
        renderer.set_gi_algorithm(static_cast<rendering_gi_algorithm>(algorithm_choice_->GetSelection()));
    // Each number is made whole before it is compared, so 500.9 typed over a stored 500 counts as
    // unchanged and the setter is not called. The two renderer settings are set without such a
    // comparison.
    const int photon_count = gi_details_whole(photon_count_box_->value());
    if (photon_count != photons.max_photon_count())
        photons.set_max_photon_count(photon_count);
    const int gather_count = gi_details_whole(gather_count_box_->value());
    if (gather_count != photons.max_gather_count())
        photons.set_max_gather_count(gather_count);
    const int gather_dist = gi_details_whole(gather_dist_box_->value());
    if (gather_dist != photons.max_gather_dist())
        photons.set_max_gather_dist(static_cast<float>(gather_dist));
    if (auto_gathering_check_->GetValue() != photons.auto_gathering())
        photons.set_auto_gathering(auto_gathering_check_->GetValue());
    renderer.set_use_caustic_photons(caustic_photons_check_->GetValue());
}

void rendering_gi_details_dialog::on_ok(wxCommandEvent& event)
{
    // The values are stored first; Skip() then lets wxDialog's own OK handling end the modal loop.
    // Without it the dialog would stay open.
    store();
    event.Skip();
}

void rendering_gi_details_dialog::on_default(wxCommandEvent&)
{
    // Index 0 is the first entry, "Final gathering". The renderer is not touched here, so Cancel
    // still undoes a press of Default.
    algorithm_choice_->SetSelection(0);
    photon_count_box_->set_value(static_cast<float>(gi_default_photon_count));
    gather_count_box_->set_value(static_cast<float>(gi_default_gather_count));
    gather_dist_box_->set_value(static_cast<float>(gi_default_gather_dist));
    auto_gathering_check_->SetValue(true);
    caustic_photons_check_->SetValue(true);
}

} // namespace pelarn
