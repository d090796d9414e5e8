/*
 * Selects elements in four ways: inside a lasso outline, under a circle dragged across them, or as
 * a run of lines or faces starting at a clicked element. The two sequential types finish on the
 * press in on_left_down, while lasso and trace run through on_drag_begin, on_drag and on_drag_end.
 * Lasso gathers points and selects once at the end; trace selects as the pointer moves. The drag
 * handlers share lasso_, circle_center_ and circle_radius_ with draw, which shows them as an
 * outline while the drag lasts.
 */
#include "model_editors/advanced_selector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "core/angle.h"
#include "core/model_view_drawing.h"
#include "model_editors/model_editor_manager.h"
#include "model_editors/region_selection.h"
#include "model_editors/window_overlay.h"
#include "models/advanced_select_applyable.h"
#include "models/view/belt_region.h"
#include "models/view/circle_region.h"
#include "models/view/group_region.h"
#include "models/view/model_view.h"
#include "models/view/model_view_click_info.h"

namespace pelarn {

PELARN_REGISTER_TYPE(advanced_selector)

namespace advanced_selector_detail {

// next_mode wraps at this count, so a type whose value is 4 or more is not reached by cycling
// until it is raised.
constexpr int select_type_count = 4;
// The press code that resizes the trace circle: Ctrl+Shift.
constexpr int resize_code = mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key;

// Every handler's gate: element mode and a selection that is not held.
bool selector_active()
{
    const model_editor_manager& m = model_editor_manager::instance();
    return m.edit_mode() == edit_mode::elements && !m.keeps_selection();
}

// Ctrl alone at the press unselects; everything else selects.
bool select_value(const model_view& view)
{
    // Compares the whole modifier set, not one bit, so a press with Ctrl+Shift on a sequential
    // type selects.
    return view.tracker().modifiers != mouse_drag_tracker::ctrl_key;
}

// Casting a double outside the range of int is undefined, so the value is clamped first: 3e9
// becomes 2147483647 and -2.7 becomes -2. NaN is tested apart because std::clamp would let it
// through to the cast.
int saturated_int(double v)
{
    if (std::isnan(v)) return 0;
    constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(v), low, high));
}

} // namespace advanced_selector_detail

advanced_selector::advanced_selector()
{
    // circle_radius_, which the regions and the outline use, follows the trace_radius property
    // through its change event, so a radius set during a resize drag shows in the next circle
    // drawn.
    own_connection_ = property_changed.connect([this](const property_event_args& e) {
        if (e.matches("trace_radius")) circle_radius_ = trace_radius_;
    });
}

void advanced_selector::set_select_type(const advanced_select_type& t)
{
    if (set_property(select_type_, t, "select_type")) property_changed(property_event_args(this, "mode"));
}

advanced_selector::~advanced_selector() = default;

wxString advanced_selector::title() const
{
    return _("Advanced selector");
}

wxString advanced_selector::help_text() const
{
    switch (select_type_) {
    case advanced_select_type::lasso: return _("LeftDrag: Lasso selection.");
    case advanced_select_type::trace:
        return _("LeftDrag: Trace selection.  Ctrl+Shift+LeftDrag: Resize trace range.");
    case advanced_select_type::sequential_lines: return _("LeftClick: Select sequential lines from clicked edge.");
    case advanced_select_type::sequential_planes: return _("LeftClick: Select sequential faces from clicked edge.");
    default: return wxString();
    }
}

bool advanced_selector::takes_empty_clicks() const
{
    // A lasso or trace may start beside the model, while the sequential types need an element
    // under the pointer.
    return select_type_ == advanced_select_type::lasso || select_type_ == advanced_select_type::trace;
}

void advanced_selector::next_mode()
{
    // Type 3 goes back to 0, as (3 + 1) % 4 is 0.
    const int next = (static_cast<int>(select_type_) + 1) % advanced_selector_detail::select_type_count;
    set_select_type(static_cast<advanced_select_type>(next));
}

int advanced_selector::pixel_distance(const screen_point& a, const screen_point& b)
{
    // Widened to double before subtracting, so that coordinates far apart do not overflow int. The
    // fraction is cut: offsets of 1 and 1 give 1.
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return advanced_selector_detail::saturated_int(std::sqrt(dx * dx + dy * dy));
}

void advanced_selector::on_left_down(model_view_click_info& info)
{
    if (!advanced_selector_detail::selector_active() || !info.view) return;
    const bool lines = select_type_ == advanced_select_type::sequential_lines;
    if (!lines && select_type_ != advanced_select_type::sequential_planes) return;
    auto* target = dynamic_cast<advanced_select_applyable*>(info.clicked);
    // A click on nothing, or on a model without this interface, leaves the selection as it was.
    if (!target || info.element < 0) return;
    const bool value = advanced_selector_detail::select_value(*info.view);
    const int kinds = model_editor_manager::instance().selectable_element();
    if (lines)
        target->select_sequential_lines(info.element, value, kinds);
    else
        target->select_sequential_faces(info.element, value, kinds);
}

void advanced_selector::on_drag_begin(model_view& view)
{
    if (!advanced_selector_detail::selector_active()) return;
    const mouse_drag_tracker& t = view.tracker();
    if (select_type_ == advanced_select_type::lasso) {
        lasso_.outline.clear();
        // The press position goes in first, so the outline starts where the button went down and
        // not where the drag was noticed.
        lasso_.outline.push_back(t.start);
        lasso_.outline.push_back(t.current);
    } else if (select_type_ == advanced_select_type::trace) {
        circle_center_ = t.start;
        // The length of the drag becomes the radius: a press at (100, 100) pulled to (130, 140)
        // gives 50. The centre stays at the press and nothing is selected.
        if (t.modifiers == advanced_selector_detail::resize_code)
            set_trace_radius(pixel_distance(t.start, t.current));
        else
            select_in_region(view, circle_region(circle_center_, circle_radius_),
                             advanced_selector_detail::select_value(view));
    }
    // Reached only when the gate was open at the start, so a drag refused there shows no outline.
    drawing_ = true;
    drag_view_ = &view;
}

void advanced_selector::on_drag(model_view& view)
{
    if (!advanced_selector_detail::selector_active()) return;
    const mouse_drag_tracker& t = view.tracker();
    if (select_type_ == advanced_select_type::lasso) {
        lasso_.outline.push_back(t.current);
    } else if (select_type_ == advanced_select_type::trace) {
        if (t.modifiers == advanced_selector_detail::resize_code) {
            set_trace_radius(pixel_distance(t.start, t.current));
            return;
        }
        // Kept before the centre moves on, since the step below has to cover the way from the old
        // centre to the new one.
        const screen_point previous = circle_center_;
        const int r = circle_radius_;
        circle_center_ = t.current;
        // Twice the radius, saturated: the band is as wide as the circles.
        const int width = advanced_selector_detail::saturated_int(2.0 * r);
        // Mouse events can lie further apart than the circle is wide. With radius 10, a move from
        // (0, 0) to (50, 0) leaves a gap between x = 10 and x = 40 that the two circles miss; the
        // belt of width 20 fills it.
        group_region step;
        step.add(new circle_region(previous, r));
        step.add(new circle_region(circle_center_, r));
        step.add(new belt_region(previous, circle_center_, width));
        select_in_region(view, step, advanced_selector_detail::select_value(view));
    }
}

void advanced_selector::on_drag_end(model_view& view)
{
    // The overlay ends with the drag even when the gate closed during it.
    drawing_ = false;
    drag_view_ = nullptr;
    // The lasso selects here, before its outline is cleared; when the gate has closed, the points
    // are dropped without selecting.
    if (advanced_selector_detail::selector_active() && select_type_ == advanced_select_type::lasso)
        select_in_region(view, lasso_, advanced_selector_detail::select_value(view));
    lasso_.outline.clear();
}

std::vector<screen_point> advanced_selector::circle_outline() const
{
    std::vector<screen_point> outline;
    outline.reserve(circle_points);
    const float r = static_cast<float>(circle_radius_);
    for (int i = 0; i < circle_points; ++i) {
        // The first point is not repeated at the end, because draw closes the figure with
        // line_loop. A centre of (100, 80) with radius 20 starts at (120, 80).
        const float a = static_cast<float>(i) * 2.0f * pi / static_cast<float>(circle_points);
        outline.emplace_back(
            advanced_selector_detail::saturated_int(static_cast<double>(circle_center_.x) + r * std::cos(a)),
            advanced_selector_detail::saturated_int(static_cast<double>(circle_center_.y) + r * std::sin(a)));
    }
    return outline;
}

void advanced_selector::draw(model_view_drawing& d)
{
    // The outline is in window pixels of the view where the drag began, so other views skip it.
    if (!drawing_ || !advanced_selector_detail::selector_active() || d.view() != drag_view_) return;
    if (select_type_ == advanced_select_type::lasso)
        draw_window_points(d, lasso_.outline, model_view_drawing::line_loop);
    else if (select_type_ == advanced_select_type::trace)
        draw_window_points(d, circle_outline(), model_view_drawing::line_loop);
}

} // namespace pelarn
