/*
 * Turns the selected uvs about a centre by an angle taken from the drag, or moves that centre when
 * Ctrl alone was down at the press. A turn opens a transform at the press, sets the angle property
 * at each step and applies it through rotate_uvs, and the release closes the transform. Since the
 * movers work from the uvs' places at the begin, the angle is the total turn, not an increment.
 */
#include "uv_editors/uv_rotation_editor.h"

#include <cstdlib>

#include <wx/intl.h>

#include "core/mouse_drag_tracker.h"
#include "models/view/uv_view.h"
#include "uv_editors/uv_movers.h"
#include "uv_editors/uv_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(uv_rotation_editor)

uv_rotation_editor::uv_rotation_editor()
{
    handle_.shape = uv_handle::circle_shape;
    follow_handle_and_selection("center", [this] { set_center(selected_uv_center()); });
}

wxString uv_rotation_editor::title() const { return _("Rotate UV"); }

wxString uv_rotation_editor::help_text() const
{
    return _("LeftDrag: Rotate UV.  Ctrl+LeftDrag: Move rotation cente.,  Shift+LeftDrag: Rotate by 15 degrees unit.");
}

void uv_rotation_editor::activate() { set_center(selected_uv_center()); }

void uv_rotation_editor::on_drag_begin(uv_view& view)
{
    // Tests for Ctrl alone: Ctrl with another modifier starts a turn.
    if (view.tracker().modifiers == mouse_drag_tracker::ctrl_key) {
        start_center_ = center();
        return;
    }
    // Clears the angle left by the previous drag before this one has moved.
    set_angle(0.0f);
    begin_transform();
}

void uv_rotation_editor::on_drag(uv_view& view)
{
    if (view.click_entries().empty()) return;
    const mouse_drag_tracker& t = view.tracker();
    if (t.modifiers == mouse_drag_tracker::ctrl_key) {
        // Adds the whole drag to the stored start, so the centre does not drift over many steps.
        set_center(start_center_ + uv_handle::constrain_to_part(snapped_drag_vector(view), pressed_part(view, &handle_)));
        return;
    }
    int degrees = t.drag_amount();
    // Reads the held keys rather than the tracker's modifiers, and steps the total angle, so the
    // uvs land on multiples of 15 from their starting places.
    if (view.held_modifiers() & mouse_drag_tracker::shift_key) degrees = step_angle(degrees);
    set_angle(static_cast<float>(degrees));
    rotate_uvs();
}

void uv_rotation_editor::on_drag_end(uv_view&)
{
    // A Ctrl drag opened nothing; ending is harmless then and closes whatever is open.
    end_transform();
}

void uv_rotation_editor::draw(uv_view_drawing& drawing)
{
    follower_.settle_for_drawing();
    draw_handle_at(drawing, handle_, point_);
}

bool uv_rotation_editor::hit_test_handle(const screen_point& point, int range, uv_view& view,
                                         uv_view_click_info& entry)
{
    return hit_test_handle_at(point, range, view, entry, handle_, center());
}

void uv_rotation_editor::rotate_uvs() { move_targets(uv_rotator(center(), angle_), true); }

int uv_rotation_editor::step_angle(int degrees)
{
    // Works on the magnitude so both directions step alike: 21 leaves 6 and gives 15, 22 leaves 7
    // and gives 30, and -22 gives -30.
    int a = std::abs(degrees);
    const int g = a % 15;
    a = g >= 7 ? a - g + 15 : a - g;
    return degrees < 0 ? -a : a;
}

} // namespace pelarn
