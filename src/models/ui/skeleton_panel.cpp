/*
 * Builds the widgets once in the constructor and afterwards re-aims them at the skeleton that
 * set_target receives. The slider and check boxes work through a getter, a setter and a property
 * name, while the joint tree and joint panel are handed the skeleton directly. A subscription to
 * the current skeleton's property changes then keeps the joint panel on the first selected joint.
 */
#include "models/ui/skeleton_panel.h"

#include <wx/intl.h>

#include "models/ui/joint_panel.h"
#include "models/ui/joint_tree_ctrl.h"

namespace pelarn {

namespace {

constexpr int skeleton_joint_tree_min_side = 150;

} // namespace

skeleton_panel::skeleton_panel(wxWindow* parent) : model_property_panel(parent, _("Skeleton"))
{
    using S = skeleton;
    add_slider(_("Joint size:"), &S::draw_joint_size, &S::set_draw_joint_size, "draw_joint_size", 0.0f, 300.0f);
    auto* checks = new wxBoxSizer(wxVERTICAL);
    checks->Add(new check_property_box<S>(this, _("Move joints with parent rotation"), &S::rotate_joints_in_moving,
                                          &S::set_rotate_joints_in_moving, "rotate_joints_in_moving"),
                0, wxALL, 2);
    checks->Add(new check_property_box<S>(this, _("Fix child joints in moving"), &S::fix_child_joints,
                                          &S::set_fix_child_joints, "fix_child_joints"),
                0, wxALL, 2);
    checks->Add(new check_property_box<S>(this, _("Fix bone length in moving"), &S::fix_bone_length,
                                          &S::set_fix_bone_length, "fix_bone_length"),
                0, wxALL, 2);
    auto* joints = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Joint"));
    joint_tree_ = new joint_tree_ctrl(this, true, true, wxID_ANY);
    joint_tree_->SetMinSize(wxSize(skeleton_joint_tree_min_side, skeleton_joint_tree_min_side));
    joints->Add(joint_tree_, 1, wxEXPAND | wxALL, 2);
    joint_panel_ = new pelarn::joint_panel(this);
    joints->Add(joint_panel_, 0, wxALL, 2);
    box_->Add(rows_, 0, wxALL, 2);
    box_->Add(checks, 0, wxALL, 2);
    // This row alone has a proportion, so spare height goes to the joints; inside it the tree
    // takes the spare width.
    box_->Add(joints, 1, wxEXPAND | wxALL, 2);
    SetSizer(box_);
    show_no_target();
}

void skeleton_panel::set_target(skeleton* s)
{
    model_property_panel<skeleton>::set_target(s);
    joint_tree_->set_skeleton(s);
    joint_panel_->set_joint(s, s ? s->first_selected_joint_id() : -1);
    // Ends the old skeleton's subscription even when s is null, since no new one then replaces it.
    skeleton_connection_.disconnect();
    if (s) {
        // The slot captures this, so the connection must not outlive the panel; being scoped, it
        // ends with it.
        skeleton_connection_ = s->property_changed.connect([this](const property_event_args& e) {
            if (e.matches("element_selection") && target())
                joint_panel_->set_joint(target(), target()->first_selected_joint_id());
        });
    }
}

} // namespace pelarn
