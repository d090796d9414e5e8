/*
 * Binds an axis and an angle to the joint rotation editor and turns the joint on a click. Edits go
 * through the bound boxes to the editor, so the handler passes no values and lets the editor use
 * what it holds.
 */
#include "model_editors/ui/joint_rotation_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"
#include "model_editors/transform_scope.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(joint_rotation_editor_panel, wxPanel)
    EVT_BUTTON(joint_rotation_editor_panel::rotate_id, joint_rotation_editor_panel::on_rotate)
wxEND_EVENT_TABLE()

joint_rotation_editor_panel::joint_rotation_editor_panel(wxWindow* parent)
    : property_panel<joint_rotation_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Joint rotation"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Axis:"), new vector_property_box<joint_rotation_editor>(this, &joint_rotation_editor::axis,
                                                                         &joint_rotation_editor::set_axis, "axis"));
    // The range is symmetric around 0, so the slider reaches turns in both directions.
    rows->add(_("Angle:"), new slider_number_property_box<joint_rotation_editor, float>(
                               this, &joint_rotation_editor::angle, &joint_rotation_editor::set_angle, "angle",
                               -360.0f, 360.0f));
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, rotate_id, _("Rotate"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void joint_rotation_editor_panel::on_rotate(wxCommandEvent&)
{
    joint_rotation_editor* editor = target();
    if (!editor) return;
    // The scope dereferences the editor, so it has to follow the null check. As a local declared
    // before the turn, it lasts until the function is left.
    transform_scope scope(*editor);
    editor->rotate();
}

} // namespace pelarn
