/*
 * Lays out the mesh's editable properties and its read-only counts, and puts a Freeze button
 * beside the subdivision, mirror and thickness controls. A click travels from the button through
 * the event table to on_freeze, which passes the button's id to freeze. There the id selects the
 * mesh operation, after checks that a mesh is present and not bound to a skeleton. The constructor
 * adds its rows first and only then fits the window and puts the panel in its no-target state.
 */
#include "models/ui/polygon_mesh_panel.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "controls/choice_property_box.h"
#include "controls/number_property_box.h"

namespace pelarn {

namespace {

// Puts the control and its button side by side in one sizer, which the caller hands to the rows.
// The button is a child of the panel given as parent, so its click reaches that panel's event
// table carrying id.
wxSizer* polygon_mesh_panel_with_freeze(wxWindow* parent, wxWindow* box, int id)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(box, 0, wxALL, 2);
    row->Add(new wxButton(parent, id, _("Freeze"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          wxT("button")),
             0, wxALL, 2);
    return row;
}

} // namespace

// The three buttons share one handler, so a further Freeze button needs an entry here as well as a
// branch in freeze.
wxBEGIN_EVENT_TABLE(polygon_mesh_panel, wxPanel)
    EVT_BUTTON(polygon_mesh_panel::freeze_subdiv_id, polygon_mesh_panel::on_freeze)
    EVT_BUTTON(polygon_mesh_panel::freeze_mirror_id, polygon_mesh_panel::on_freeze)
    EVT_BUTTON(polygon_mesh_panel::freeze_thickness_id, polygon_mesh_panel::on_freeze)
wxEND_EVENT_TABLE()

polygon_mesh_panel::polygon_mesh_panel(wxWindow* parent) : model_property_panel(parent, _("Polygon mesh"))
{
    using M = polygon_mesh;
    auto* subdiv = new choice_property_box<M, int>(this, &M::subdiv_level, &M::set_subdiv_level, "subdiv_level", 0);
    // The bound is inclusive: a maximum of 3 would give four entries, 0 to 3, each at the position
    // equal to its level.
    for (int level = 0; level <= M::max_subdiv_level; ++level) subdiv->Append(wxString::Format("%d", level));
    rows_->add_sizer(_("Subdiv:"), polygon_mesh_panel_with_freeze(this, subdiv, freeze_subdiv_id));
    auto* mirror =
        new choice_property_box<M, mesh_mirror_dir>(this, &M::mirror_dir, &M::set_mirror_dir, "mirror_dir", 0);
    // The append order fixes the positions: None is 0, X is 1, Y is 2 and Z is 3. An entry
    // inserted earlier would shift those after it.
    mirror->Append(_("None"));
    mirror->Append(_("X"));
    mirror->Append(_("Y"));
    mirror->Append(_("Z"));
    rows_->add_sizer(_("Mirror dir:"), polygon_mesh_panel_with_freeze(this, mirror, freeze_mirror_id));
    rows_->add(_("Mirror pos:"),
               new number_property_box<M, float>(this, false, &M::mirror_pos, &M::set_mirror_pos, "mirror_pos"));
    rows_->add(_("Mirror interpolation:"),
               new check_property_box<M>(this, wxEmptyString, &M::mirror_interpolate, &M::set_mirror_interpolate,
                                         "mirror_interpolate"));
    auto* thickness =
        new slider_number_property_box<M, float>(this, &M::thickness, &M::set_thickness, "thickness", 0.0f, 100.0f);
    rows_->add_sizer(_("Thickness:"), polygon_mesh_panel_with_freeze(this, thickness, freeze_thickness_id));
    add_slider(_("Smooth limit"), &M::crease_angle, &M::set_crease_angle, "crease_angle", 0.0f, 180.0f);
    // The counts are results of the mesh, so these boxes get an empty setter and true where the
    // editable mirror position passes false.
    rows_->add(_("Vertex count:"), new number_property_box<M, int>(this, true, &M::vertex_count, {}, "vertex_count"));
    rows_->add(_("Edge count:"), new number_property_box<M, int>(this, true, &M::edge_count, {}, "edge_count"));
    rows_->add(_("Face count:"), new number_property_box<M, int>(this, true, &M::face_count, {}, "face_count"));
    box_->Add(rows_, 0, 0, 0);
    SetSizerAndFit(box_);
    show_no_target();
}

void polygon_mesh_panel::on_freeze(wxCommandEvent& e) { freeze(e.GetId()); }

void polygon_mesh_panel::freeze(int id)
{
    // With no mesh shown there is nothing to freeze, and the click is ignored.
    polygon_mesh* mesh = target();
    if (!mesh) return;
    // A mesh bound to a skeleton is refused before anything is changed; the id only picks which
    // wording the user reads.
    if (mesh->bound_skeleton()) {
        const wxString text =
            id == freeze_subdiv_id
                ? _("To freeze the subdivision surface you need to unbind the skin from the skeleton.")
            : id == freeze_mirror_id ? _("To freeze the mirror mesh you need to unbind the skin from the skeleton.")
                                     : _("To freeze the thickened surface you need to unbind the skin from the skeleton.");
        wxMessageBox(text, _("Error"), wxOK | wxICON_ERROR, nullptr);
        return;
    }
    // An id that matches none of the three leaves the mesh untouched.
    if (id == freeze_subdiv_id) mesh->freeze_subdiv();
    else if (id == freeze_mirror_id) mesh->freeze_mirror();
    else if (id == freeze_thickness_id) mesh->freeze_thickness();
}

} // namespace pelarn
