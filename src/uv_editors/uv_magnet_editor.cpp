/*
 * Turns a left drag in a UV view into one of three actions, chosen by the modifiers: a falloff
 * move of the uvs, a move of the magnet centre, or a resize of the range. The press stores the
 * centre, and later steps work from that stored start and the whole drag vector, so nothing
 * accumulates between steps. Only the falloff move opens a transform; the release closes it and
 * clears both drag flags.
 */
#include "uv_editors/uv_magnet_editor.h"

#include <cmath>

#include <wx/intl.h>

#include "core/mouse_drag_tracker.h"
#include "core/pelarn_config.h"
#include "models/view/uv_view.h"
#include "models/view/uv_view_drawing.h"
#include "uv_editors/uv_movers.h"
#include "uv_editors/uv_operations.h"

namespace pelarn {

namespace {

// Compared for equality, so Ctrl and Shift must both be set with nothing else beside them.
constexpr int magnet_resize_code = mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key;

} // namespace

PELARN_REGISTER_TYPE(uv_magnet_editor)

uv_magnet_editor::uv_magnet_editor()
{
    follow_handle_and_selection("pos", [this] { set_pos(selected_uv_center()); });
}

wxString uv_magnet_editor::title() const { return _("Magnet UV"); }

wxString uv_magnet_editor::help_text() const
{
    return _("LeftDrag: Smoothly move UV around the handle. Ctrl+LeftDrag: Move magnet center.  Ctrl+Shift+LeftDrag: "
             "Resize the range.");
}

void uv_magnet_editor::activate() { set_pos(selected_uv_center()); }

void uv_magnet_editor::on_drag_begin(uv_view& view)
{
    const int code = view.tracker().modifiers;
    drag_start_pos_ = pos();
    if (code == magnet_resize_code) {
        set_range(0.0f);
        resizing_ = true;
        return;
    }
    // Ctrl alone falls through: moving the centre changes no uvs and needs no transaction.
    if (!(code & (mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key))) {
        begin_transform();
        set_move(uv());
        dragging_ = true;
    }
}

void uv_magnet_editor::on_drag(uv_view& view)
{
    if (view.click_entries().empty()) return;
    const int code = view.tracker().modifiers;
    const uv d = snapped_drag_vector(view);
    if (code == magnet_resize_code) {
        // A drag of (0.3, 0.4) gives a range of 0.5.
        set_range(std::sqrt(d.u * d.u + d.v * d.v));
    } else if (code == mouse_drag_tracker::ctrl_key) {
        set_pos(drag_start_pos_ + uv_handle::constrain_to_part(d, pressed_part(view, &handle_)));
    } else if (dragging_) {
        set_move(uv_handle::constrain_to_part(d, pressed_part(view, &handle_)));
        magnet_move();
    }
}

void uv_magnet_editor::on_drag_end(uv_view&)
{
    // Both flags are cleared first because end_transform can rethrow, and a dragging_ left set
    // would stop the handle following the selection.
    resizing_ = false;
    dragging_ = false;
    end_transform();
}

void uv_magnet_editor::draw(uv_view_drawing& drawing)
{
    // Must come before point_ is read directly below, as a stale point would put the handle and
    // circle in the old place.
    follower_.settle_for_drawing();
    draw_handle_at(drawing, handle_, point_);
    if (!resizing_) return;
    drawing.set_layer(circle_layer);
    drawing.set_color(pelarn_config::instance().get_color("color.editor_drawing", color_t<float>(0.0f, 1.0f, 1.0f)));
    drawing.begin(uv_view_drawing::line_loop);
    // The line loop joins the last vertex to the first, so no vertex is repeated; i = 16 is a
    // quarter turn, at (0, range) from the centre.
    for (int i = 0; i < circle_vertices; ++i) {
        const double a = i * 2.0 * 3.14159265358979 / circle_vertices;
        drawing.vertex(point_ + range_ * uv(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))));
    }
    drawing.end();
}

bool uv_magnet_editor::hit_test_handle(const screen_point& point, int range, uv_view& view,
                                       uv_view_click_info& entry)
{
    return hit_test_handle_at(point, range, view, entry, handle_, pos());
}

void uv_magnet_editor::magnet_move()
{
    // The falloff is centred on the drag's start, not on pos(), which moves with each step while
    // the mover still receives the uvs' starting places.
    move_targets(uv_magnet_mover(drag_start_pos_, move_, range_), selection_only_);
    set_pos(drag_start_pos_ + move_);
}

} // namespace pelarn
