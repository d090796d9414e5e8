/*
 * Shows the neighbour threshold and two buttons, each with its own handler that calls one
 * operation of the target editor. The threshold is bound to the editor and is not passed with the
 * click. The handlers open no scope themselves, and with no target a click has no effect.
 */
#include "model_editors/ui/merge_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"

namespace pelarn {

// Both buttons report to this one table, so their ids must differ; the ids 0 and 1 choose the
// handler.
wxBEGIN_EVENT_TABLE(merge_editor_panel, wxPanel)
    EVT_BUTTON(merge_editor_panel::merge_id, merge_editor_panel::on_merge)
    EVT_BUTTON(merge_editor_panel::merge_near_points_id, merge_editor_panel::on_merge_near_points)
wxEND_EVENT_TABLE()

namespace merge_panel_detail {

// Upper end of the threshold slider; the lower end is 0.
constexpr float threshold_slider_max = 100.0f;
constexpr int button_border = 2;

} // namespace merge_panel_detail

merge_editor_panel::merge_editor_panel(wxWindow* parent) : property_panel<merge_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Merge"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Neighbor threshold:"),
              new slider_number_property_box<merge_editor, float>(
                  this, &merge_editor::neighbor_threshold, &merge_editor::set_neighbor_threshold,
                  "neighbor_threshold", 0.0f, merge_panel_detail::threshold_slider_max));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, merge_id, _("Merge"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              wxT("button")),
                 0, wxALL, merge_panel_detail::button_border);
    buttons->Add(new wxButton(this, merge_near_points_id, _("Merge neighbor points"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, wxT("button")),
                 0, wxALL, merge_panel_detail::button_border);
    box->Add(rows, 0, 0, 0);
    box->Add(buttons, 0, 0, 0);
    // Sets the layout without fitting the window to it, unlike SetSizerAndFit, so the panel keeps
    // its size until its parent lays it out.
    SetSizer(box);
}

merge_editor_panel::~merge_editor_panel() = default;

void merge_editor_panel::on_merge(wxCommandEvent&)
{
    // The target is fetched anew for each click, because the panel can be given another editor or
    // none in between.
    if (merge_editor* editor = target()) editor->merge();
}

void merge_editor_panel::on_merge_near_points(wxCommandEvent&)
{
    if (merge_editor* editor = target()) editor->merge_near_points();
}

} // namespace pelarn
