/*
 * Lays out the centre and angle of the rotation tool and turns the selection once when the button
 * is pressed. The boxes work on the tool's properties directly, so the handler calls the tool
 * without passing values.
 */
#include "uv_editors/ui/uv_rotation_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/uv_property_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(uv_rotation_editor_panel, wxPanel)
    EVT_BUTTON(uv_rotation_editor_panel::rotate_id, uv_rotation_editor_panel::on_rotate)
wxEND_EVENT_TABLE()

uv_rotation_editor_panel::uv_rotation_editor_panel(wxWindow* parent) : property_panel<uv_rotation_editor>(parent)
{
    using e = uv_rotation_editor;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Rotate UV"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Center:"), new uv_property_box<e>(this, &e::center, &e::set_center, "center"));
    rows->add(_("Angle:"),
              new slider_number_property_box<e, float>(this, &e::angle, &e::set_angle, "angle", -360.0f, 360.0f));
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, rotate_id, _("Rotate"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    // Hands the sizers to the panel, which owns them from here on, and fits its size to them; the
    // rows have to be in place by then.
    SetSizerAndFit(box);
}

void uv_rotation_editor_panel::on_rotate(wxCommandEvent&)
{
    uv_rotation_editor* editor = target();
    // Without a target tool the click does nothing.
    if (!editor) return;
    uv_transform_scope scope(*editor);
    editor->rotate_uvs();
}

} // namespace pelarn
