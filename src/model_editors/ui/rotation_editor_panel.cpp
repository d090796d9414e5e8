/*
 * Provides the fields for centre, axis and angle, a switch for the handle, and a button that
 * applies the rotation. The fields write to the editor through their setters, so the handler works
 * from the editor's state alone. It first asks the editor whether that state defines a rotation,
 * and opens the transform bracket only then.
 */
#include "model_editors/ui/rotation_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(rotation_editor_panel, wxPanel)
    EVT_BUTTON(rotation_editor_panel::rotate_id, rotation_editor_panel::on_rotate)
wxEND_EVENT_TABLE()

rotation_editor_panel::rotation_editor_panel(wxWindow* parent) : property_panel<rotation_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Rotation"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Center:"), new vector_property_box<rotation_editor>(this, &rotation_editor::center,
                                                                     &rotation_editor::set_center, "center"));
    rows->add(_("Axis:"), new vector_property_box<rotation_editor>(this, &rotation_editor::axis,
                                                                   &rotation_editor::set_axis, "axis"));
    // The slider spans -360 to 360, so a turn can be set in either direction without reversing the
    // axis.
    rows->add(_("Angle:"), new slider_number_property_box<rotation_editor, float>(
                               this, &rotation_editor::angle, &rotation_editor::set_angle, "angle", -360.0f, 360.0f));
    rows->add_single(new check_property_box<rotation_editor>(this, _("Rotate with handle"),
                                                             &rotation_editor::rotate_with_handle,
                                                             &rotation_editor::set_rotate_with_handle,
                                                             "rotate_with_handle"),
                     false);
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, rotate_id, _("Rotate"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    // Hands the sizer tree to the panel and makes its fitted size the minimum, so it must come
    // after the last Add.
    SetSizerAndFit(box);
}

void rotation_editor_panel::on_rotate(wxCommandEvent&)
{
    rotation_editor* editor = target();
    // Without a rotation there is nothing to record either.
    if (!editor || !editor->rotation_defined()) return;
    // Opened after both checks, because an early return below it would still have begun and ended
    // a bracket with no rotation inside. It is destroyed on leaving the function, after rotate().
    transform_scope scope(*editor);
    editor->rotate();
}

} // namespace pelarn
