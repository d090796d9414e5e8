/*
 * Ties centre, direction, ratio and the equal-scaling switch to the scale editor and applies the
 * scaling on a click. The controls and the handler meet in the editor: the controls change its
 * properties, and the handler calls scale() without arguments. Nothing happens while the panel has
 * no target.
 */
#include "model_editors/ui/scale_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {

// The id here and the one given to the button must be the same constant, or a click would not
// reach on_scale.
wxBEGIN_EVENT_TABLE(scale_editor_panel, wxPanel)
    EVT_BUTTON(scale_editor_panel::scale_id, scale_editor_panel::on_scale)
wxEND_EVENT_TABLE()

scale_editor_panel::scale_editor_panel(wxWindow* parent) : property_panel<scale_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Scale"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Center:"), new vector_property_box<scale_editor>(this, &scale_editor::center,
                                                                  &scale_editor::set_center, "center"));
    rows->add(_("Direction:"),
              new vector_property_box<scale_editor>(this, &scale_editor::dir, &scale_editor::set_dir, "dir"));
    // The range passes through zero, so the setter can be handed 0 and negative ratios as well as
    // positive ones.
    rows->add(_("Ratio:"), new slider_number_property_box<scale_editor, float>(
                               this, &scale_editor::ratio, &scale_editor::set_ratio, "ratio", -10.0f, 10.0f));
    rows->add_single(new check_property_box<scale_editor>(this, _("Equally scaling"), &scale_editor::equally_scaling,
                                                          &scale_editor::set_equally_scaling, "equally_scaling"),
                     false);
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, scale_id, _("Scale"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void scale_editor_panel::on_scale(wxCommandEvent&)
{
    scale_editor* editor = target();
    if (!editor) return;
    // Lives until the function is left, so the bracket encloses scale() also when that throws.
    transform_scope scope(*editor);
    editor->scale();
}

} // namespace pelarn
