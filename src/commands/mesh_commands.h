// The commands of the "Mesh" and "Skeleton" categories: one mesh, skin or skeleton
// operation on every model of the needed kind among the selected models and their
// descendants, each run one undo step (a named history group that the scope closes on
// every way out, so what an operation recorded before it threw stays one step).
#pragma once
#include <functional>
#include <memory>

#include <wx/dialog.h>

namespace pelarn {

class skeleton;
class skin_binder;

void hide_selected_vertices_command();
void show_all_vertices_command();
void fix_selected_vertices_command();
void unfix_selected_vertices_command();
void merge_selected_vertices_command();
void merge_selected_edges_command();
// Asks for the distance first; a cancelled dialog changes nothing.
void merge_near_vertices_command();
void apply_displacement_command();
void reverse_selected_faces_command();
void conform_face_normals_command();
// Selects the faces whose material is selected in the material list; one undo step
// per mesh whose selection changed.
void select_faces_by_selected_material_command();
void bind_skin_command();
void unbind_skin_command();
void reset_skin_pose_command();
void unbind_all_skins_from_skeleton_command();
void orient_joints_command();
void reset_skeleton_pose_command();

// What "bind_skin" reads of its dialog once the user pressed OK.
class skin_binding_choice {
public:
    virtual ~skin_binding_choice() = default;
    // Null when no skeleton is chosen.
    virtual skeleton* selected_skeleton() const = 0;
    virtual std::unique_ptr<skin_binder> create_binder() const = 0;
};

// Makes the bind-skin dialog (a wxDialog that is a skin_binding_choice), which
// "bind_skin" keeps; installed with the model panels. Without it "bind_skin" raises
// "the bind skin dialog is not available".
using bind_skin_dialog_factory = std::function<wxDialog*(wxWindow* parent)>;
void set_bind_skin_dialog_factory(bind_skin_dialog_factory factory);

} // namespace pelarn
