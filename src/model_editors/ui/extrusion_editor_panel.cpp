/*
 * Shows the extrusion settings and runs a one-shot extrusion from them. The controls write
 * straight into the editor's properties, so the button handler passes no values: it opens an
 * extrusion on the editor and lets it work from what is set.
 */
#include "model_editors/ui/extrusion_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/radio_property_buttons.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {

// The click is routed by id, so this entry and the button must both use extrude_id.
wxBEGIN_EVENT_TABLE(extrusion_editor_panel, wxPanel)
    EVT_BUTTON(extrusion_editor_panel::extrude_id, extrusion_editor_panel::on_extrude)
wxEND_EVENT_TABLE()

namespace extrusion_panel_detail {

// The slider's travel; a typed value beyond it is stored as typed.
constexpr float move_slider_end = 500.0f;

} // namespace extrusion_panel_detail

extrusion_editor_panel::extrusion_editor_panel(wxWindow* parent) : property_panel<extrusion_editor>(parent)
{
    // Both label lists are matched to their enums by position: targets to extrusion_target_type,
    // moves to extrusion_move_type. Reordering a list alone would make a button choose the wrong
    // value.
    wxArrayString targets;
    targets.Add(_("Extrude points"));
    targets.Add(_("Extrude lines"));
    targets.Add(_("Extrude planes"));
    wxArrayString moves;
    moves.Add(_("Extrude along normal"));
    moves.Add(_("Extrude along drag direction"));
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Extrusion"));
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(new radio_property_buttons<extrusion_editor, extrusion_target_type>(
                    this, true, _("Element type"), targets, &extrusion_editor::target_type,
                    &extrusion_editor::set_target_type, "target_type"),
                0, wxALL, 2);
    radios->Add(new radio_property_buttons<extrusion_editor, extrusion_move_type>(
                    this, true, _("Move type"), moves, &extrusion_editor::move_type,
                    &extrusion_editor::set_move_type, "move_type"),
                0, wxALL, 2);
    box->Add(radios, 0, wxALL, 2);
    auto* rows = new property_sizer(this, 2);
    // The travel runs from -500 to 500, so the slider can extrude against the normal as well as
    // along it.
    rows->add(_("Move:"), new slider_number_property_box<extrusion_editor, float>(
                              this, &extrusion_editor::move_along_normal, &extrusion_editor::set_move_along_normal,
                              "move_along_normal", -extrusion_panel_detail::move_slider_end,
                              extrusion_panel_detail::move_slider_end));
    rows->add(_("Direction:"), new vector_property_box<extrusion_editor>(this, &extrusion_editor::move_vector,
                                                                         &extrusion_editor::set_move_vector,
                                                                         "move_vector"));
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, extrude_id, _("Extrude"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    // Called once all three parts are in the box, so that the fitted size includes the button.
    SetSizerAndFit(box);
}

// The null check must come before the scope, which is built on the editor itself.
void extrusion_editor_panel::on_extrude(wxCommandEvent&)
{
    extrusion_editor* editor = target();
    if (!editor) return;
    // The scope needs a name: an unnamed temporary would be destroyed at the end of this line,
    // before update_extrusion runs. As a local it lasts until the handler returns, also when the
    // update throws.
    const extrusion_scope extrusion(*editor);
    editor->update_extrusion();
}

} // namespace pelarn
