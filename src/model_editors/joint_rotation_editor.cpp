/*
 * Turns a drag into an angle and an axis in the joint's own frame, then lets rotate build the new
 * transform from the one saved at the begin. Because on_drag stores both values as properties
 * first, a drag and a direct call of rotate share the same path.
 */
#include "model_editors/joint_rotation_editor.h"

#include <cmath>

#include <wx/intl.h>

#include "core/angle.h"
#include "core/mouse_drag_tracker.h"
#include "core/quaternion.h"
#include "model_editors/handle_editing.h"
#include "models/skeleton/joint.h"
#include "models/view/model_view.h"

namespace pelarn {

PELARN_REGISTER_TYPE(joint_rotation_editor)

joint_rotation_editor::joint_rotation_editor() : joint_editor_base(xyz_handle::sphere_tips) {}

wxString joint_rotation_editor::title() const
{
    return _("Joint rotation");
}

wxString joint_rotation_editor::help_text() const
{
    return _("LeftDrag: Rotate a selectd joint.");
}

void joint_rotation_editor::on_drag(model_view& view)
{
    if (!target_joint()) return;
    float a = drag_pixels(view);
    if (view.held_modifiers() & mouse_drag_tracker::shift_key) a = round_to_15_degrees(a);
    vector axis;
    const bool on_handle = pressed_handle(view, handle());
    const int part = view.pressed_element();
    if (on_handle && part >= xyz_handle::x_part && part <= xyz_handle::z_part) {
        axis = vector(part == 0 ? 1.0f : 0.0f, part == 1 ? 1.0f : 0.0f, part == 2 ? 1.0f : 0.0f);
    } else if (on_handle && part != xyz_handle::center_part) {
        // A handle part that is neither an axis nor the centre turns nothing.
        return;
    } else {
        const vector d = view.view_direction();
        const matrix& total = saved_total_matrix();
        axis = d;
        if (total.is_regular()) {
            const vector carried = total.get_inverted().linear_transform(d).get_normalized();
            // A matrix that passes as regular can still be close enough to singular to overflow,
            // so the carried axis is checked before it replaces the plain view direction.
            if (std::isfinite(carried.x) && std::isfinite(carried.y) && std::isfinite(carried.z) &&
                carried.length2() > 0.0f)
                axis = carried;
        }
    }
    set_angle(a);
    set_axis(axis);
    rotate();
}

void joint_rotation_editor::rotate()
{
    if (!target_skeleton() || !target_joint()) return;
    trs_transform t = saved_transform();
    // The turn is multiplied on the left of the saved rotation, so its axis must first be carried
    // out of the joint's frame: with a saved turn of 90 degrees about z, the joint's x axis
    // becomes (0, 1, 0). The negated comparison below also catches NaN.
    const vector a = t.matrix().linear_transform(axis_).get_normalized();
    if (!(a.length2() > 0.0f) || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) return;
    t.rotation = (quaternion::from_rotation(angle_, a) * t.rotation).get_normalized();
    apply_transform(t, true);
}

} // namespace pelarn
