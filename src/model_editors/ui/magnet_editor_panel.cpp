/*
 * Connects the magnet's settings to its editor through bound controls and applies one move on a
 * click. The settings stay in the editor, so a click uses the same values that the controls show.
 * The handler needs a target; without one it returns before any bracket is opened.
 */
#include "model_editors/ui/magnet_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/choice_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/vector_property_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(magnet_editor_panel, wxPanel)
    EVT_BUTTON(magnet_editor_panel::move_id, magnet_editor_panel::on_move)
wxEND_EVENT_TABLE()

magnet_editor_panel::magnet_editor_panel(wxWindow* parent) : property_panel<magnet_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Magnet"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Move:"),
              new vector_property_box<magnet_editor>(this, &magnet_editor::move, &magnet_editor::set_move, "move"));
    rows->add(_("Center:"),
              new vector_property_box<magnet_editor>(this, &magnet_editor::pos, &magnet_editor::set_pos, "pos"));
    auto* types = new choice_property_box<magnet_editor, pelarn::magnet_type>(
        this, &magnet_editor::magnet_type, &magnet_editor::set_magnet_type, "magnet_type", 0);
    // The entries carry no enum values, so their order is what ties them to magnet_type: a new
    // entry in the middle would shift the ones after it.
    types->Append(_("Normal"));
    types->Append(_("Hemisphere"));
    types->Append(_("Corn"));
    types->Append(_("Pick"));
    rows->add(_("Type:"), types);
    rows->add(_("Range:"), new slider_number_property_box<magnet_editor, float>(
                               this, &magnet_editor::range, &magnet_editor::set_range, "range", 0.0f, 1000.0f));
    // The check box brings its own label, so it is added as a single item and not as a label with
    // a field.
    rows->add_single(new check_property_box<magnet_editor>(this, _("Selections only"), &magnet_editor::selection_only,
                                                           &magnet_editor::set_selection_only, "selection_only"),
                     false);
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, move_id, _("Move"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void magnet_editor_panel::on_move(wxCommandEvent&)
{
    magnet_editor* editor = target();
    if (!editor) return;
    // Has to enclose apply_move() and be destroyed after it; a call placed above this line would
    // run outside the bracket.
    transform_scope scope(*editor);
    editor->apply_move();
}

} // namespace pelarn
