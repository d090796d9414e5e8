/*
 * Turns the pointer events of one button-held drag into a stroke segment, or into a new brush
 * size. The press decides which of the two the drag does, each move then updates that state, and
 * the release resets it and closes a stroke that is still open. What a stroke opens is kept as a
 * list of closers, so closing it needs neither the selection nor the edit mode. The circle is
 * drawn from the same pointer state, in window pixels.
 */
#include "model_editors/paint_editor_base.h"

#include <cmath>

#include "core/angle.h"
#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/closing_steps.h"
#include "model_editors/handle_editing.h"
#include "model_editors/window_overlay.h"
#include "model_editors/model_editor_manager.h"
#include "models/view/model_view.h"

namespace pelarn {

bool paint_editor_base::element_mode()
{
    return model_editor_manager::instance().edit_mode() == edit_mode::elements;
}

void paint_editor_base::on_drag_begin(model_view& view)
{
    // Both ends start at the press point, so the first segment has length zero.
    current_ = previous_ = view.tracker().start;
    resizing_ = press_code(view) == ctrl_shift_code;
    if (resizing_) set_brush_size(0);
    drawing_ = true;
    drawing_view_ = &view;
}

void paint_editor_base::on_drag(model_view& view)
{
    if (resizing_) {
        const screen_point& a = view.tracker().start;
        const screen_point& b = view.tracker().current;
        const float dx = static_cast<float>(b.x - a.x);
        const float dy = static_cast<float>(b.y - a.y);
        // A pointer 30 pixels right and 40 down from the press gives a size of 50.
        set_brush_size(static_cast<int>(std::sqrt(dx * dx + dy * dy)));
    } else {
        previous_ = current_;
        current_ = view.tracker().current;
    }
}

void paint_editor_base::on_drag_end(model_view&)
{
    // The flags are reset before end_stroke, which may throw, so a failing close can't leave the
    // drag marked as running.
    resizing_ = false;
    drawing_ = false;
    drawing_view_ = nullptr;
    if (stroking_) end_stroke();
}

void paint_editor_base::open_stroke_group(const std::string& name)
{
    history::instance().begin_grouping(name);
    stroking_ = true;
}

void paint_editor_base::end_stroke()
{
    std::vector<std::function<void()>> closers;
    // The list is emptied and stroking_ cleared before a closer runs, so no closer can be run
    // twice. The group ends last, keeping the closers' edits inside it.
    closers.swap(stroke_closers_);
    stroking_ = false;
    closing_steps closing;
    for (const auto& close : closers) closing.run(close);
    closing.run([] { history::instance().end_grouping(); });
    closing.finish();
}

void paint_editor_base::draw(model_view_drawing& d)
{
    if (!drawing_ || !d.view() || d.view() != drawing_view_) return;
    std::vector<screen_point> circle;
    circle.reserve(circle_points);
    const float s = static_cast<float>(brush_size_);
    for (int i = 0; i < circle_points; ++i) {
        const float a = static_cast<float>(i) * 2.0f * pi / static_cast<float>(circle_points);
        circle.emplace_back(static_cast<int>(static_cast<float>(current_.x) + s * std::cos(a)),
                            static_cast<int>(static_cast<float>(current_.y) + s * std::sin(a)));
    }
    draw_window_points(d, circle, model_view_drawing::line_loop);
}

} // namespace pelarn
