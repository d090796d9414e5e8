/*
 * Runs mesh, skin and skeleton operations on the current selection. Simple commands pass a lambda
 * to a shared walk that opens a history group, filters the selected models and their descendants
 * by type, and calls the operation on those that match. Commands with a dialog ask first and open
 * the group only after OK, so cancelling records nothing. Binding and unbinding skins use a
 * narrower target list, and selecting faces by material walks the meshes without a group of its
 * own.
 */
#include "commands/mesh_commands.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "commands/command_targets.h"
#include "commands/input_number_dialog.h"
#include "core/history.h"
#include "materials/material.h"
#include "materials/material_lists.h"
#include "models/model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "models/skeleton/skeleton.h"
#include "models/skin/skin_binder.h"
#include "models/skin_model.h"
#include "models/view/ui/model_view_window.h"
#include "util/error.h"

namespace pelarn {

namespace {

// The common rule: one history group around the operation on every target of the
// kind, in the depth-first order of the selection with its descendants.
template <class Kind>
void for_each_selected(const char* group, const std::function<void(Kind&)>& operation)
{
    // Opened before the walk so that everything the operations record lands in one group, also
    // when one of them throws halfway. Models of another kind are skipped silently, so a mixed
    // selection is fine.
    history_grouping_scope scope(group);
    for (model* m : model::selections_with_descendants())
        if (auto* target = dynamic_cast<Kind*>(m)) operation(*target);
}

void for_each_selected_mesh(const char* group, const std::function<void(polygon_mesh&)>& operation)
{
    for_each_selected<polygon_mesh>(group, operation);
}

void for_each_selected_skeleton(const char* group, const std::function<void(skeleton&)>& operation)
{
    for_each_selected<skeleton>(group, operation);
}

// The skin-bindable models that are selected themselves (not only through an
// ancestor), in the order of the selection walk.
std::vector<skin_model*> selected_skin_models()
{
    // Stricter than the walk above: with a selected parent and an unselected skin below it, the
    // walk visits the skin but the select() test drops it. Binding therefore never reaches a skin
    // the user did not pick directly.
    std::vector<skin_model*> out;
    for (model* m : model::selections_with_descendants())
        if (auto* skin = dynamic_cast<skin_model*>(m); skin && m->select()) out.push_back(skin);
    return out;
}

// Holds the one factory, empty until the setter below fills it; bind_skin_command tests for that
// before calling it.
bind_skin_dialog_factory& installed_bind_skin_dialog_factory()
{
    static bind_skin_dialog_factory factory;
    return factory;
}

} // namespace

void hide_selected_vertices_command()
{
    for_each_selected_mesh("hide_selected_vertices", [](polygon_mesh& m) { m.hide_selected_vertices(); });
}

void show_all_vertices_command()
{
    for_each_selected_mesh("show_all_vertices", [](polygon_mesh& m) { m.show_all_vertices(); });
}

void fix_selected_vertices_command()
{
    for_each_selected_mesh("fix_vertices", [](polygon_mesh& m) { m.fix_vertices(true); });
}

void unfix_selected_vertices_command()
{
    for_each_selected_mesh("unfix_vertices", [](polygon_mesh& m) { m.unfix_vertices(true); });
}

void merge_selected_vertices_command()
{
    for_each_selected_mesh("merge_selected_vertices", [](polygon_mesh& m) { m.merge_selected(); });
}

void merge_selected_edges_command()
{
    for_each_selected_mesh("merge_selected_edges", [](polygon_mesh& m) { m.merge_selected_edges(); });
}

void merge_near_vertices_command()
{
    // The weak reference turns null when the parent destroys the dialog, and the next run then
    // builds a new one starting at 1.0 again. While the dialog lives, a run accepted with 2.5
    // makes the next one open at 2.5.
    static wxWeakRef<input_number_dialog> kept;
    if (!kept) {
        // The distance the command has always started from.
        constexpr float initial_threshold = 1.0f;
        kept = new input_number_dialog(command_dialog_parent(), _("Input merge distance threshold."), _("Threshold:"),
                                       _("Input merge distance threshold."), 0.0f, 100.0f, 2, initial_threshold);
    }
    if (kept->ShowModal() != wxID_OK) return;
    // Read once after OK and captured by value, so every mesh is merged with the same distance.
    const float threshold = kept->value();
    for_each_selected_mesh("merge_near_vertices",
                           [threshold](polygon_mesh& m) { m.merge_near_vertices(threshold, false); });
}

void apply_displacement_command()
{
    for_each_selected_mesh("apply_displacement", [](polygon_mesh& m) { m.apply_displacement(true); });
}

void reverse_selected_faces_command()
{
    for_each_selected_mesh("reverse_faces", [](polygon_mesh& m) { m.reverse_faces(true); });
}

void conform_face_normals_command()
{
    for_each_selected_mesh("conform_face_normals", [](polygon_mesh& m) { m.conform_face_normals(); });
}

void select_faces_by_selected_material_command()
{
    // Collects the selected materials first, so each face needs only a pointer comparison. Without
    // a material list, or with nothing selected in it, this stays empty and no face matches.
    std::vector<material*> chosen;
    if (material_list* materials = find_material_list())
        for (int i = 0; i < materials->size(); ++i)
            if (materials->at(i)->select()) chosen.push_back(materials->at(i));
    for (model* m : model::selections_with_descendants()) {
        auto* mesh = dynamic_cast<polygon_mesh*>(m);
        if (!mesh) continue;
        polygon_mesh_elements elements(mesh);
        // Only adds to the selection: faces that are already selected stay so, whatever their
        // material.
        for (face& f : elements.faces())
            if (std::find(chosen.begin(), chosen.end(), f.material) != chosen.end()) f.select = true;
    }
    model_view_window::refresh_model_views(false);
}

void set_bind_skin_dialog_factory(bind_skin_dialog_factory factory)
{
    // A dialog that bind_skin_command already keeps is not rebuilt; the new factory is used only
    // once that dialog is gone.
    installed_bind_skin_dialog_factory() = std::move(factory);
}

void bind_skin_command()
{
    // Taken before the dialog opens, so a selection without a skin ends in a message instead of a
    // pointless question.
    const std::vector<skin_model*> targets = selected_skin_models();
    if (targets.empty()) {
        wxMessageBox(_("No skin bindable model is selected"), _("Error"), wxOK | wxICON_ERROR,
                     command_dialog_parent());
        return;
    }
    static wxWeakRef<wxDialog> kept;
    if (!kept) {
        if (!installed_bind_skin_dialog_factory())
            PELARN_THROW(std::logic_error, "the bind skin dialog is not available");
        kept = installed_bind_skin_dialog_factory()(command_dialog_parent());
    }
    // Also covers a factory that returned null, since the cast of null is null; the check must
    // therefore stay ahead of the first use of kept below. A dialog of another type stays kept, so
    // later runs throw here as well.
    auto* choice = dynamic_cast<skin_binding_choice*>(kept.get());
    if (!choice) PELARN_THROW(std::logic_error, "the bind skin dialog is not available");
    kept->CentreOnParent(wxBOTH);
    if (kept->ShowModal() != wxID_OK) return;
    // OK without a skeleton chosen ends the command before the history group opens, leaving
    // existing bindings alone.
    skeleton* chosen = choice->selected_skeleton();
    if (!chosen) return;

    history_grouping_scope scope("bind skin");
    // Owned here: a binding that throws must not leak the binder.
    const std::unique_ptr<skin_binder> binder = choice->create_binder();
    for (skin_model* skin : targets) {
        // The skeleton is set before bind_skeleton, which is given only the binder and not the
        // skeleton. One binder serves all the targets.
        skin->set_bound_skeleton(chosen);
        skin->bind_skeleton(*binder);
    }
}

void unbind_skin_command()
{
    history_grouping_scope scope("unbind skin");
    // The target list is complete before the first skin is unbound, so the changes cannot disturb
    // the walk. A null skeleton is what removes the binding.
    for (skin_model* skin : selected_skin_models()) skin->set_bound_skeleton(nullptr);
}

void reset_skin_pose_command()
{
    for_each_selected_mesh("reset_skin_pose", [](polygon_mesh& m) { m.update_joint_transforms(); });
}

void unbind_all_skins_from_skeleton_command()
{
    for_each_selected_skeleton("unbind_all_skins_from_skeleton", [](skeleton& s) { s.unbind_all_skins(); });
}

void orient_joints_command()
{
    for_each_selected_skeleton("orient_joints", [](skeleton& s) { s.orient_joints(true); });
}

void reset_skeleton_pose_command()
{
    for_each_selected_skeleton("reset_skeleton_pose", [](skeleton& s) {
        // The update goes through a bound skin, so a skeleton without skins is left as it is. With
        // three skins bound, only the first one gets the call.
        const std::vector<skin_model*> skins = s.bound_skins();
        if (!skins.empty()) skins.front()->update_joint_transforms();
    });
}

} // namespace pelarn
