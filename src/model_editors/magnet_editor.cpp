/*
 * Turns drags and direct calls into a move of the selection that fades with the distance from a
 * centre. The keys held pick one of four actions: on_drag_begin prepares it, on_drag repeats it
 * for the current pointer and on_drag_end closes what was opened. drag_center_ stays fixed during
 * a drag while pos() travels with the handle, so weights and the range are worked out from
 * drag_center_. apply_move takes its targets from the base's lists, so it reaches none unless a
 * transform was begun first.
 */
#include "model_editors/magnet_editor.h"

#include <cmath>
#include <stdexcept>

#include <wx/intl.h>

#include "core/model_view_drawing.h"
#include "model_editors/handle_editing.h"
#include "model_editors/model_editor_manager.h"
#include "models/element_movable.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_TYPE(magnet_editor)

magnet_editor::magnet_editor() : handle_move_editor(xyz_handle::cone_tips, "pos")
{
    // A position worked out for a drawing pass is drawn by that pass.
    own_connection_ = property_changed.connect([this](const property_event_args& e) {
        if (e.matches("pos") && !follower_.settling_for_drawing()) refresh_views_later();
    });
}

wxString magnet_editor::title() const
{
    return _("Magnet");
}

wxString magnet_editor::help_text() const
{
    return _("LeftDrag: Smoothly move vertices around the handle.  Ctrl+Shift+LeftDrag: Resize the range.  "
             "Ctrl+LeftDrag: Move only the handle.  Ctrl+Alt+LeftDrag: Rotate handle.");
}

void magnet_editor::set_magnet_type(const pelarn::magnet_type& t)
{
    if (!is_valid_magnet_type(t)) PELARN_THROW(std::logic_error, "invalid magnet type");
    set_property(magnet_type_, t, "magnet_type");
}

void magnet_editor::activate()
{
    set_pos(selection_center());
    take_shared_handle_matrix();
}

void magnet_editor::begin_transform()
{
    move_editor::begin_transform();
    // Recorded here and not only in on_drag_begin, so that begin_transform, apply_move and
    // end_transform also work without a mouse drag.
    drag_center_ = pos();
}

void magnet_editor::on_drag_begin(model_view& view)
{
    const int code = press_code(view);
    if (code == ctrl_shift_code) {
        set_range(0.0f);
        range_drag_ = true;
    } else if (code == ctrl_alt_code) {
        handle_.begin_drag();
    } else if (code != ctrl_only_code) {
        // This has to come first: it reads the edit mode and fills saved_matrices(), which the
        // reference points below are taken from.
        begin_transform();
        set_move(vector());
        moving_ = true;
        reference_points_.clear();
        if (transform_mode() == edit_mode::models) {
            // The centres are taken before anything moves. Measured again during the drag, they
            // would have shifted with their models and the weights would change from step to step.
            for (const auto& saved : saved_matrices())
                reference_points_[saved.first] = saved.first->selection_center(false, nullptr);
        }
    }
    drag_center_ = pos();
}

void magnet_editor::on_drag(model_view& view)
{
    if (!pressed_handle_or_model(view, handle_)) return;
    const int code = press_code(view);
    if (code == ctrl_only_code) {
        set_pos(dragged_point(view, drag_center_));
    } else if (code == ctrl_shift_code) {
        const screen_point& a = view.tracker().start;
        const screen_point& b = view.tracker().current;
        // A drag from (100, 100) to (130, 140) has offsets of 30 and 40, so it is 50 pixels long
        // before the conversion to a world length.
        const float pixels = std::hypot(static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y));
        set_range(view.pixels_to_world(pixels, drag_center_));
    } else if (code == ctrl_alt_code) {
        handle_.rotate_by_drag(view);
    } else {
        const vector p = pos();
        set_move(dragged_point(view, p) - p);
        apply_move();
    }
}

void magnet_editor::on_drag_end(model_view&)
{
    reference_points_.clear();
    // Outside a move drag this does nothing.
    end_transform();
    moving_ = false;
    range_drag_ = false;
}

void magnet_editor::apply_move()
{
    const magnet_falloff f = falloff_function(magnet_type_);
    if (transforming()) {
        if (transform_mode() == edit_mode::models) {
            // A range of 0 or less (or not a number) reaches no model: the weight would
            // divide by it.
            if (range_ > 0.0f) {
                for (const auto& saved : saved_matrices()) {
                    const auto ref = reference_points_.find(saved.first);
                    // Only on_drag_begin fills the map; a transform begun by a direct call falls
                    // back to the model's centre as it is now.
                    const vector r =
                        ref != reference_points_.end() ? ref->second : saved.first->selection_center(false, nullptr);
                    const float d = (r - drag_center_).length();
                    // Written as a negation so that a distance that is not a number is skipped
                    // too, as is a model exactly at the range.
                    if (!(d < range_)) continue;
                    matrix g = saved.second;
                    // Only the translation column changes, so the model keeps its rotation and
                    // scale. With a range of 500, a centre 250 away gets f(0.5) times the move.
                    // Starting from the saved matrix keeps repeated steps from adding up.
                    g.set_column_vector(3, g.column_vector(3) + move_ * f(d / range_));
                    saved.first->set_globalization_matrix(g);
                }
            }
        } else if (transform_mode() == edit_mode::elements) {
            for (model* m : element_targets()) {
                magnet_mover mover(*m, f, drag_center_, move_, range_);
                // The cast needs no check, because begin_element_transform lists only models that
                // passed it.
                dynamic_cast<element_movable*>(m)->move_elements(mover, selection_only_);
            }
        }
    }
    set_pos(drag_center_ + move_);
}

void magnet_editor::draw(model_view_drawing& d)
{
    follower_.settle_for_drawing();
    draw_handle_at(d, point_);
    model_view* view = d.view();
    if (!range_drag_ || !view) return;
    // The circle is given in pixels around the projected centre and drawn back at the
    // centre's depth, so it lies on the screen in every kind of view.
    screen_point c;
    if (!view->project(drag_center_, c)) return;
    const float r = view->world_to_pixels(range_, drag_center_);
    // Converting a non-finite value to int below would be undefined behaviour.
    if (!std::isfinite(r)) return;
    d.set_matrix(matrix());
    d.set_layer(model_view_drawing::editor_layer);
    d.set_color(editor_drawing_color());
    d.enable_lighting(false);
    d.enable_depth_test(false);
    d.set_drawn_element(nullptr, -1);
    d.begin(model_view_drawing::line_loop);
    for (int i = 0; i < range_circle_points; ++i) {
        const double a = 6.283185307179586 * i / range_circle_points;
        // With r = 100, i = 16 of 64 is a quarter turn and gives (c.x, c.y + 100). The line loop
        // joins the last point to the first, so the start is not repeated.
        const screen_point q(static_cast<int>(c.x + r * std::cos(a)), static_cast<int>(c.y + r * std::sin(a)));
        d.vertex(view->unproject(q, drag_center_));
    }
    d.end();
}

bool magnet_editor::hit_test_handle(int x, int y, int range, model_view& view, object*& handle, int& part,
                                    int& layer, float& depth)
{
    return hit_test_handle_at(pos(), x, y, range, view, handle, part, layer, depth);
}

void magnet_editor::on_current_model_property_changed(const property_event_args& e)
{
    // The handle follows the selection, except during a move drag.
    if (moving_) return;
    // A transform begun by a direct call leaves moving_ false, so the handle still follows the
    // selection then.
    if (e.matches("element_selection") || e.matches("select")) follower_.invalidate();
}

void magnet_editor::take_selection_point()
{
    set_pos(selection_center());
}

} // namespace pelarn
