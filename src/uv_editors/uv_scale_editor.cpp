/*
 * Scales the selected uvs about a centre, or moves the centre when Ctrl alone was down at the
 * press. Each drag step first writes the ratio, direction and mode as properties, and scale_uvs
 * then reads them back to choose a mover. The transform opened at the press must still be open for
 * that to move anything; the release closes it.
 */
#include "uv_editors/uv_scale_editor.h"

#include <wx/intl.h>

#include "core/mouse_drag_tracker.h"
#include "models/view/uv_view.h"
#include "uv_editors/uv_movers.h"
#include "uv_editors/uv_operations.h"

namespace pelarn {

PELARN_REGISTER_TYPE(uv_scale_editor)

uv_scale_editor::uv_scale_editor()
{
    handle_.shape = uv_handle::square_shape;
    follow_handle_and_selection("center", [this] { set_center(selected_uv_center()); });
}

wxString uv_scale_editor::title() const { return _("Scale UV"); }

wxString uv_scale_editor::help_text() const { return _("LeftDrag: Scale UV.  Ctrl+Left-Drag: Move scaling center"); }

void uv_scale_editor::activate() { set_center(selected_uv_center()); }

void uv_scale_editor::on_drag_begin(uv_view& view)
{
    if (view.tracker().modifiers == mouse_drag_tracker::ctrl_key) {
        start_center_ = center();
        return;
    }
    // Starts from the identity, so the ratio of the last drag does not linger.
    set_ratio(1.0f);
    begin_transform();
}

void uv_scale_editor::on_drag(uv_view& view)
{
    if (view.click_entries().empty()) return;
    const int part = pressed_part(view, &handle_);
    if (view.tracker().modifiers == mouse_drag_tracker::ctrl_key) {
        set_center(start_center_ + uv_handle::constrain_to_part(snapped_drag_vector(view), part));
        return;
    }
    // The ratio is relative to the press: 50 gives 1.5, -100 gives 0, and -150 gives -0.5, which
    // mirrors the uvs about the centre. Converting to float before dividing keeps the fraction.
    set_ratio(static_cast<float>(view.tracker().drag_amount()) / 100.0f + 1.0f);
    // The pressed part decides the mode at each step and overwrites the equally_scaling property;
    // dir keeps its old value when both axes scale.
    if (part == uv_handle::u_part || part == uv_handle::v_part) {
        set_dir(part == uv_handle::u_part ? uv(1.0f, 0.0f) : uv(0.0f, 1.0f));
        set_equally_scaling(false);
    } else {
        set_equally_scaling(true);
    }
    scale_uvs();
}

void uv_scale_editor::on_drag_end(uv_view&) { end_transform(); }

void uv_scale_editor::draw(uv_view_drawing& drawing)
{
    follower_.settle_for_drawing();
    draw_handle_at(drawing, handle_, point_);
}

bool uv_scale_editor::hit_test_handle(const screen_point& point, int range, uv_view& view, uv_view_click_info& entry)
{
    return hit_test_handle_at(point, range, view, entry, handle_, center());
}

void uv_scale_editor::scale_uvs()
{
    // Equal scaling ignores dir_; otherwise only its direction counts, as uv_scaler normalises it.
    // Both movers touch only selected uvs.
    if (equally_scaling_)
        move_targets(uv_equally_scaler(center(), ratio_), true);
    else
        move_targets(uv_scaler(center(), dir_, ratio_), true);
}

} // namespace pelarn
