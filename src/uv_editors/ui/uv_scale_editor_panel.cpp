/*
 * Lays out the centre, direction and ratio of the scale tool and scales once when the button is
 * pressed. The handler reads no control: the boxes are bound to the tool's getters and setters,
 * and scale_uvs takes its values from the tool.
 */
#include "uv_editors/ui/uv_scale_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/uv_property_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(uv_scale_editor_panel, wxPanel)
    EVT_BUTTON(uv_scale_editor_panel::scale_id, uv_scale_editor_panel::on_scale)
wxEND_EVENT_TABLE()

uv_scale_editor_panel::uv_scale_editor_panel(wxWindow* parent) : property_panel<uv_scale_editor>(parent)
{
    using e = uv_scale_editor;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Scale UV"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Center:"), new uv_property_box<e>(this, &e::center, &e::set_center, "center"));
    rows->add(_("Direction:"), new uv_property_box<e>(this, &e::dir, &e::set_dir, "dir"));
    // The range takes in zero and negative ratios as well as positive ones.
    rows->add(_("Ratio:"),
              new slider_number_property_box<e, float>(this, &e::ratio, &e::set_ratio, "ratio", -10.0f, 10.0f));
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, scale_id, _("Scale"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void uv_scale_editor_panel::on_scale(wxCommandEvent&)
{
    uv_scale_editor* editor = target();
    if (!editor) return;
    // The scope needs an existing tool, so the null test comes first, and it ends after scale_uvs
    // has returned.
    uv_transform_scope scope(*editor);
    editor->scale_uvs();
}

} // namespace pelarn
