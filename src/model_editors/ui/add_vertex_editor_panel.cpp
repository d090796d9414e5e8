/*
 * Builds the rows bound to the add-vertex editor's properties and handles the button. A click
 * reads the editor's current position, picks a model to receive the vertex and leaves the adding
 * to the editor.
 */
#include "model_editors/ui/add_vertex_editor_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "controls/check_property_box.h"
#include "controls/property_sizer.h"
#include "controls/vector_property_box.h"
#include "models/add_vertex_applyable.h"
#include "models/model.h"
#include "models/view/model_view.h"

namespace pelarn {

// Ties the button to its handler by id alone, so the button below must be created with the same
// add_vertex_id.
wxBEGIN_EVENT_TABLE(add_vertex_editor_panel, wxPanel)
    EVT_BUTTON(add_vertex_editor_panel::add_vertex_id, add_vertex_editor_panel::on_add_vertex)
wxEND_EVENT_TABLE()

add_vertex_editor_panel::add_vertex_editor_panel(wxWindow* parent) : property_panel<add_vertex_editor>(parent)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Add and connect vertices"));
    auto* rows = new property_sizer(this, 2);
    rows->add(_("Position:"), new vector_property_box<add_vertex_editor>(this, &add_vertex_editor::pos,
                                                                          &add_vertex_editor::set_pos, "pos"));
    rows->add_single(new check_property_box<add_vertex_editor>(this, _("Create edges"), &add_vertex_editor::make_edge,
                                                               &add_vertex_editor::set_make_edge, "make_edge"),
                     false);
    rows->add_single(new check_property_box<add_vertex_editor>(this, _("Create faces"), &add_vertex_editor::make_face,
                                                               &add_vertex_editor::set_make_face, "make_face"),
                     false);
    rows->add_single(new wxButton(this, add_vertex_id, _("Add a vertex"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, wxT("button")),
                     false);
    box->Add(rows, 0, 0, 0);
    // The panel takes over the sizer and everything nested in it. The fit comes last so that all
    // rows count towards the size.
    SetSizerAndFit(box);
}

void add_vertex_editor_panel::on_add_vertex(wxCommandEvent&)
{
    add_vertex_editor* editor = target();
    if (!editor) return;
    // An open chain's model goes first, so the chain is continued even when another model is
    // selected. The cast gives null both for an empty selection and for a model that takes no
    // vertices, and the click then does nothing.
    add_vertex_applyable* m = editor->linking_target();
    if (!m) m = dynamic_cast<add_vertex_applyable*>(model::main_selection());
    if (!m) return;
    // A copy, so a change of the editor's position while the vertex is added cannot alter the
    // point in use.
    const vector p = editor->pos();
    // No view took part: the model gets a plain front view, which only decides how a
    // face closed by this vertex would face.
    model_view no_view;
    editor->add_vertex(m, p, no_view);
}

} // namespace pelarn
