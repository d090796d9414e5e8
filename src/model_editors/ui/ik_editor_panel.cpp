/*
 * Lays out the bound value boxes and the button of the inverse kinematics tool, and passes a click
 * on to the editor. Each box is tied to the editor by getter, setter and property name, so the
 * constructor needs no editor. The click handler asks for the target at that moment and does
 * nothing when there is none.
 */
#include "model_editors/ui/ik_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {

// Other panels use the id 0 too; a click reaches the button's own panel first, so the ids do not
// clash.
wxBEGIN_EVENT_TABLE(ik_editor_panel, wxPanel)
    EVT_BUTTON(ik_editor_panel::move_id, ik_editor_panel::on_move)
wxEND_EVENT_TABLE()

ik_editor_panel::ik_editor_panel(wxWindow* parent) : property_panel<ik_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Inverse kinematics"));
    auto* rows = new property_sizer(this, 2);
    // The property is an int although the slider takes its limits, 1 and 10, as floats.
    rows->add(_("Moved joints:"),
              new slider_number_property_box<ik_editor, int>(this, &ik_editor::ancestor_depth,
                                                             &ik_editor::set_ancestor_depth, "ancestor_depth", 1.0f,
                                                             10.0f));
    rows->add(_("Position:"), new vector_property_box<ik_editor>(this, &ik_editor::current_pos,
                                                                 &ik_editor::set_current_pos, "current_pos"));
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, move_id, _("Move"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void ik_editor_panel::on_move(wxCommandEvent&)
{
    // The editor brackets its own group and joint edit and closes both on every path.
    if (ik_editor* editor = target()) editor->move_joint();
}

} // namespace pelarn
