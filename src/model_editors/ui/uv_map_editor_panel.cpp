/*
 * Lays out the option panel of the UV mapping tool and forwards its two buttons to the editor. The
 * radio groups and uv boxes are tied to the editor's getters, setters and property names, so the
 * settings live in the editor and the panel keeps no copy. The buttons act on whatever target is
 * set at the moment of the click, and the editor then reads its own settings.
 */
#include "model_editors/ui/uv_map_editor_panel.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/radio_property_buttons.h"
#include "controls/uv_property_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(uv_map_editor_panel, wxPanel)
    EVT_BUTTON(uv_map_editor_panel::set_uv_id, uv_map_editor_panel::on_set_uv)
    EVT_BUTTON(uv_map_editor_panel::reset_projector_id, uv_map_editor_panel::on_reset_projector)
wxEND_EVENT_TABLE()

uv_map_editor_panel::uv_map_editor_panel(wxWindow* parent) : property_panel<uv_map_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("UV mapping"));
    auto* rows = new property_sizer(this, 2);
    wxArrayString projections;
    projections.Add(_("Plane"));
    projections.Add(_("Cylinder"));
    projections.Add(_("Sphere"));
    // The labels follow uv_map_setting_mode: translate = 0, rotate = 1, scale = 2. The radio
    // buttons are given labels but no values, so a new mode needs its label at the matching place.
    wxArrayString modes;
    modes.Add(_("Translate"));
    modes.Add(_("Rotate"));
    modes.Add(_("Scale"));
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(new radio_property_buttons<uv_map_editor, uv_map_type>(this, true, _("Projection:"), projections,
                                                                         &uv_map_editor::map_type,
                                                                         &uv_map_editor::set_map_type, "map_type"),
                0, wxALL, 2);
    radios->Add(new radio_property_buttons<uv_map_editor, uv_map_setting_mode>(
                    this, true, _("Move mode:"), modes, &uv_map_editor::setting_mode,
                    &uv_map_editor::set_setting_mode, "setting_mode"),
                0, wxALL, 2);
    auto* low = new uv_property_box<uv_map_editor>(this, &uv_map_editor::uv_min, &uv_map_editor::set_uv_min, "uv_min");
    low->set_precision(3);
    rows->add(_("UV range min:"), low);
    auto* high = new uv_property_box<uv_map_editor>(this, &uv_map_editor::uv_max, &uv_map_editor::set_uv_max, "uv_max");
    high->set_precision(3);
    rows->add(_("UV range max:"), high);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, set_uv_id, _("Set UV to selections"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, wxT("button")),
                 0, wxALL, 2);
    buttons->Add(new wxButton(this, reset_projector_id, _("Reset projector position"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, wxT("button")),
                 0, wxALL, 2);
    box->Add(radios, 0, wxALL, 2);
    box->Add(rows, 0, wxALL, 2);
    box->Add(buttons, 0, wxALL, 2);
    SetSizerAndFit(box);
}

void uv_map_editor_panel::on_set_uv(wxCommandEvent&)
{
    // Without a target the click does nothing. No value is handed over, since apply_mapping builds
    // its mapper from the properties that the controls edit.
    if (uv_map_editor* editor = target()) editor->apply_mapping();
}

void uv_map_editor_panel::on_reset_projector(wxCommandEvent&)
{
    // The reset goes through the editor's projector setter and so takes the same path as any other
    // change of that property.
    if (uv_map_editor* editor = target()) editor->reset_projector();
}

} // namespace pelarn
