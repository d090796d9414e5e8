/*
 * Lays out the magnet tool's options and runs the tool once when the button is pressed. Each box
 * is given a getter, a setter and a property name of the tool, so the values are edited on the
 * tool itself and the button handler has none to collect.
 */
#include "uv_editors/ui/uv_magnet_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/property_sizer.h"
#include "controls/slider_number_property_box.h"
#include "controls/uv_property_box.h"

namespace pelarn {

wxBEGIN_EVENT_TABLE(uv_magnet_editor_panel, wxPanel)
    EVT_BUTTON(uv_magnet_editor_panel::move_id, uv_magnet_editor_panel::on_move)
wxEND_EVENT_TABLE()

uv_magnet_editor_panel::uv_magnet_editor_panel(wxWindow* parent) : property_panel<uv_magnet_editor>(parent)
{
    using e = uv_magnet_editor;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Magnet UV"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Move:"), new uv_property_box<e>(this, &e::move, &e::set_move, "move"));
    rows->add(_("Center:"), new uv_property_box<e>(this, &e::pos, &e::set_pos, "pos"));
    rows->add(_("Range:"), new slider_number_property_box<e, float>(this, &e::range, &e::set_range, "range", 0.0f, 1.0f));
    // The check box carries its own label, so it takes a row without a separate caption.
    rows->add_single(new check_property_box<e>(this, _("Selections only"), &e::selection_only, &e::set_selection_only,
                                               "selection_only"),
                     false);
    box->Add(rows, 0, wxALL, 2);
    box->Add(new wxButton(this, move_id, _("Move"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    SetSizerAndFit(box);
}

void uv_magnet_editor_panel::on_move(wxCommandEvent&)
{
    uv_magnet_editor* editor = target();
    if (!editor) return;
    // Constructed after the null test because it takes the tool by reference, and kept alive until
    // magnet_move has returned, so that the move falls within the scope.
    uv_transform_scope scope(*editor);
    editor->magnet_move();
}

} // namespace pelarn
