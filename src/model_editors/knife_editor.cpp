/*
 * Collects a stroke in window coordinates and hands it to the selected models that can be cut, or
 * cuts from a clicked element at once. The straight and curve knives go through on_drag_begin,
 * on_drag and on_drag_end, and the cut happens only at the release; the sequential knife acts in
 * on_left_down and leaves the stroke empty. stroke_ carries the path between the drag calls and
 * draw, which shows it in the view where the drag began.
 */
#include "model_editors/knife_editor.h"

#include <wx/intl.h>

#include "core/geometry.h"
#include "core/history.h"
#include "core/model_view_drawing.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/window_overlay.h"
#include "models/knife_applyable.h"
#include "models/model.h"
#include "models/view/model_view.h"
#include "models/view/model_view_click_info.h"

namespace pelarn {

PELARN_REGISTER_TYPE(knife_editor)

namespace knife_editor_detail {

// next_mode wraps at this count, so it must grow with knife_type, whose values have to run from 0
// without gaps.
constexpr int knife_type_count = 3;

bool is_drag_knife(knife_type t)
{
    return t == knife_type::straight_line || t == knife_type::curve;
}

bool in_element_mode()
{
    return model_editor_manager::instance().edit_mode() == edit_mode::elements;
}

} // namespace knife_editor_detail

void knife_editor::set_knife_type(const pelarn::knife_type& t)
{
    // The "mode" event follows only a real change; setting the same type again raises neither
    // event.
    if (set_property(knife_type_, t, "knife_type")) property_changed(property_event_args(this, "mode"));
}

wxString knife_editor::title() const
{
    return _("Knife");
}

wxString knife_editor::help_text() const
{
    switch (knife_type_) {
    case knife_type::straight_line: return _("LeftDrag: Divide polygon mesh by straigut drag line.");
    case knife_type::curve: return _("LeftDrag: Divide polygon mesh by drag curve.");
    case knife_type::sequential:
        return _("LeftClick: Divide sequential faces from clicked edge.  Shift+LeftClick: Divide at edge centers.");
    default: return wxString();
    }
}

void knife_editor::next_mode()
{
    const int next = (static_cast<int>(knife_type_) + 1) % knife_editor_detail::knife_type_count;
    set_knife_type(static_cast<pelarn::knife_type>(next));
}

void knife_editor::apply_drag_knife(model_view& view, const std::vector<screen_point>& stroke)
{
    // One scope around the loop makes the cuts in several models a single undo step, and it closes
    // on leaving the function, also by an exception.
    const history_grouping_scope group("drag knife");
    for (model* m : model::selections_with_descendants())
        if (auto* k = dynamic_cast<knife_applyable*>(m)) k->apply_drag_knife(view, stroke);
}

void knife_editor::apply_sequential_knife(model_view& view, model* target, int element_id, const screen_point& click)
{
    auto* k = dynamic_cast<knife_applyable*>(target);
    const history_grouping_scope group("sequential plane knife");
    if (k) k->apply_sequential_knife(view, element_id, click);
}

void knife_editor::on_left_down(model_view_click_info& info)
{
    if (!knife_editor_detail::in_element_mode() || knife_type_ != knife_type::sequential) return;
    auto* target = dynamic_cast<model*>(info.clicked);
    // A click on nothing, or on an object that is not a model, leaves target null; the second cast
    // then gives null too, so the test covers these cases as well as models that cannot be cut.
    if (!info.view || !dynamic_cast<knife_applyable*>(target) || info.element < 0) return;
    apply_sequential_knife(*info.view, target, info.element, info.view->tracker().current);
}

screen_point knife_editor::stroke_point(const model_view& view, const screen_point& p)
{
    return model_editor_manager::instance().snapping() ? view.snapped_cursor_position(p) : p;
}

void knife_editor::on_drag_begin(model_view& view)
{
    dragging_ = true;
    drag_view_ = &view;
    if (!knife_editor_detail::is_drag_knife(knife_type_)) return;
    stroke_.clear();
    stroke_.push_back(stroke_point(view, view.tracker().start));
    // The straight knife's moving end starts on the press point.
    if (knife_type_ == knife_type::straight_line) stroke_.push_back(stroke_.front());
}

void knife_editor::on_drag(model_view& view)
{
    // An empty stroke means that no drag knife was active at the press, so there is no back() to
    // measure from below.
    if (stroke_.empty()) return;
    const screen_point p = stroke_point(view, view.tracker().current);
    if (knife_type_ == knife_type::straight_line) {
        stroke_.resize(2);
        stroke_[1] = p;
    } else if (knife_type_ == knife_type::curve) {
        // The distance is taken from the last point kept, not from the last mouse position, so
        // slow movement still adds a point once it has gone far enough.
        if (distance_2d(p, stroke_.back()) > curve_step_pixels) stroke_.push_back(p);
    }
}

void knife_editor::on_drag_end(model_view& view)
{
    // The stroke is let go whatever the knife does with it.
    std::vector<screen_point> stroke = std::move(stroke_);
    // A moved-from vector is only promised to be valid, not empty, and on_drag relies on
    // emptiness.
    stroke_.clear();
    dragging_ = false;
    drag_view_ = nullptr;
    // Mode and knife type are tested again because either may have changed since the press; the
    // stroke is then dropped without a cut.
    if (knife_editor_detail::in_element_mode() && knife_editor_detail::is_drag_knife(knife_type_) && !stroke.empty())
        apply_drag_knife(view, stroke);
}

void knife_editor::draw(model_view_drawing& d)
{
    if (!dragging_ || !knife_editor_detail::in_element_mode() || !knife_editor_detail::is_drag_knife(knife_type_))
        return;
    // The points are window positions of the view dragged in and would mean nothing in another
    // one. A curve has a single point until the pointer has moved far enough, which makes no line.
    if (d.view() != drag_view_ || stroke_.size() < 2) return;
    draw_window_points(d, stroke_, model_view_drawing::line_strip);
}

} // namespace pelarn
