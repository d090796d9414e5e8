/*
 * Offers the joint scale ratio as one vector field and applies it on a click. The handler reads
 * nothing from the field: the ratio lives in the editor, which the field is bound to by getter and
 * setter.
 */
#include "model_editors/ui/joint_scale_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/property_sizer.h"
#include "controls/vector_property_box.h"
#include "model_editors/transform_scope.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(joint_scale_editor_panel, wxPanel)
    EVT_BUTTON(joint_scale_editor_panel::scale_id, joint_scale_editor_panel::on_scale)
wxEND_EVENT_TABLE()

joint_scale_editor_panel::joint_scale_editor_panel(wxWindow* parent) : property_panel<joint_scale_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Joint scale"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Scale Ratio:"), new vector_property_box<joint_scale_editor>(this, &joint_scale_editor::ratio,
                                                                             &joint_scale_editor::set_ratio, "ratio"));
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, scale_id, _("Scale"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    // The panel owns the sizer tree from here, and the controls as their parent window, so the
    // plain new calls need no delete.
    SetSizerAndFit(box);
}

void joint_scale_editor_panel::on_scale(wxCommandEvent&)
{
    joint_scale_editor* editor = target();
    if (!editor) return;
    // Must be opened before scale(), so that the scaling runs inside the bracket.
    transform_scope scope(*editor);
    editor->scale();
}

} // namespace pelarn
