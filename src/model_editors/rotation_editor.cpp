/*
 * Turns a drag into an angle about an axis fixed at the press, and applies that as a matrix
 * through the transform its base class manages. The press sorts out centre moves and handle turns
 * first, and only a real rotation opens a transform. Each move then rebuilds the whole rotation
 * from the total drag.
 */
#include "model_editors/rotation_editor.h"

#include <cmath>

#include <wx/intl.h>

#include "core/angle.h"
#include "model_editors/handle_editing.h"

namespace pelarn {

PELARN_REGISTER_TYPE(rotation_editor)

namespace rotation_editor_detail {

bool is_finite(const vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace rotation_editor_detail

rotation_editor::rotation_editor() : centered_move_editor(xyz_handle::sphere_tips) {}

wxString rotation_editor::title() const
{
    return _("Rotation");
}

wxString rotation_editor::help_text() const
{
    return _("LeftDrag: Rotate around the handle. Ctrl+LeftDrag: Move rotation center.  Shift+LeftDrag: Rotate by 15 "
             "degrees unit.  Ctrl+Alt+LeftDrag: Rotate handle.");
}

void rotation_editor::on_drag_begin(model_view& view)
{
    if (begin_center_drag(view)) return;
    handle_.begin_drag();
    if (press_code(view) == ctrl_alt_code) return;
    // The angle of the previous drag is cleared before the new transform opens.
    set_angle(0.0f);
    set_axis(handle_.drag_axis(view));
    begin_transform();
}

void rotation_editor::on_drag(model_view& view)
{
    if (!pressed_handle_or_model(view, handle_) || drag_center(view)) return;
    if (press_code(view) == ctrl_alt_code) {
        handle_.rotate_by_drag(view);
        return;
    }
    float a = static_cast<float>(view.tracker().drag_amount());
    // Shift is read at each move, so it can be pressed or let go during the drag.
    if (view.held_modifiers() & mouse_drag_tracker::shift_key) a = round_to_15_degrees(a);
    set_angle(a);
    rotate();
}

void rotation_editor::on_drag_end(model_view&)
{
    // Outside a transform (a centre move, a handle turn) this does nothing.
    end_transform();
}

bool rotation_editor::rotation_defined() const
{
    using rotation_editor_detail::is_finite;
    // The length is tested separately because finite but huge components can overflow it to
    // infinity.
    const float length = axis_.length();
    return is_finite(axis_) && std::isfinite(length) && length > 0.0f && std::isfinite(angle_) && is_finite(center());
}

void rotation_editor::rotate()
{
    if (!rotation_defined()) return;
    matrix t;
    t.rotate_at(axis_.get_normalized(), angle_, center());
    apply_transform(t);
    // Starts from the saved orientation, not the current one, since angle_ is the total turn and
    // would otherwise add up at every move.
    if (rotate_with_handle_) handle_.set_matrix(t * handle_.saved_matrix());
}

} // namespace pelarn
