/*
 * Maps between uv space and window pixels and holds the view's settings, with no drawing of its
 * own. A centre and a scale, together with the client size read through virtual calls, define the
 * visible rectangle, and the conversions, panning and drag vectors are computed from it on demand.
 * Setting changes pass through one template that compares, stores and then signals. The list of
 * live views and the snapping function are shared by the whole process.
 */
#include "models/view/uv_view.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"

namespace pelarn {

namespace {

boost::function<uv(const uv&)>& uv_view_snap_source()
{
    static boost::function<uv(const uv&)> source;
    return source;
}

bool uv_view_finite(const uv& t) { return std::isfinite(t.u) && std::isfinite(t.v); }

// Being a local static, the list is built on first use, so a view constructed during static
// initialisation can already register.
std::vector<uv_view*>& uv_view_live_views()
{
    static std::vector<uv_view*> views;
    return views;
}

} // namespace

uv_view::uv_view() { uv_view_live_views().push_back(this); }

uv_view::~uv_view()
{
    auto& views = uv_view_live_views();
    const auto it = std::find(views.begin(), views.end(), this);
    if (it != views.end()) views.erase(it);
}

void uv_view::refresh_all_views(bool now)
{
    // A copy: a repaint may create or destroy a view.
    const std::vector<uv_view*> views = uv_view_live_views();
    for (uv_view* v : views) v->refresh(now);
}

const std::vector<uv_view*>& uv_view::views() { return uv_view_live_views(); }

template <class T>
void uv_view::set_view_property(T& member, const T& value, const char* name)
{
    if (member == value) return;
    const T old = member;
    // Stored before the signal fires, so a listener that reads the view back sees the new value.
    member = value;
    property_changed(property_event_args(this, name, old, value));
}

void uv_view::set_uv_per_pixel(const float& value)
{
    // A NaN would pass through std::clamp unchanged, and since it never equals itself it would
    // signal on each call.
    if (!std::isfinite(value)) return;
    // Clamping comes before the comparison, so zooming further at a bound changes nothing and
    // signals nothing.
    set_view_property(uv_per_pixel_, std::clamp(value, min_uv_per_pixel, max_uv_per_pixel), "uv_per_pixel");
}

void uv_view::set_center(const pelarn::uv& value)
{
    if (!uv_view_finite(value)) return;
    set_view_property(center_, value, "center");
}

void uv_view::set_cursor_pos(const pelarn::uv& value) { set_view_property(cursor_pos_, value, "cursor_pos"); }

void uv_view::set_handle_shown(const bool& value) { set_view_property(handle_shown_, value, "handle_shown"); }

void uv_view::set_grid_shown(const bool& value) { set_view_property(grid_shown_, value, "grid_shown"); }

void uv_view::set_back_texture_shown(const bool& value)
{
    set_view_property(back_texture_shown_, value, "back_texture_shown");
}

void uv_view::set_back_texture(gl_texture* const& value) { set_view_property(back_texture_, value, "back_texture"); }

void uv_view::set_hide_unselected_faces(const bool& value)
{
    set_view_property(hide_unselected_faces_, value, "hide_unselected_faces");
}

void uv_view::set_select_separating(const bool& value)
{
    set_view_property(select_separating_, value, "select_separating");
}

void uv_view::set_do_hittest_by_opengl(const bool& value)
{
    set_view_property(do_hittest_by_opengl_, value, "do_hittest_by_opengl");
}

void uv_view::set_client_size(int width, int height)
{
    client_width_ = width;
    client_height_ = height;
}

pelarn::uv uv_view::visible_min() const
{
    // With the defaults, 400 * 0.0025 / 2 = 0.5 around the centre 0.5, so the view spans 0 to 1 on
    // both axes.
    return pelarn::uv(center_.u - client_width() * uv_per_pixel_ / 2, center_.v - client_height() * uv_per_pixel_ / 2);
}

pelarn::uv uv_view::visible_max() const
{
    return pelarn::uv(center_.u + client_width() * uv_per_pixel_ / 2, center_.v + client_height() * uv_per_pixel_ / 2);
}

screen_point uv_view::uv_to_pixel(const pelarn::uv& t) const
{
    screen_point p;
    uv_to_pixel(t, p);
    return p;
}

bool uv_view::uv_to_pixel(const pelarn::uv& t, screen_point& out) const
{
    return to_screen_point((t.u - visible_min().u) / uv_per_pixel_, (visible_max().v - t.v) / uv_per_pixel_, out);
}

pelarn::uv uv_view::pixel_to_uv(const screen_point& p) const
{
    return pelarn::uv(p.x * uv_per_pixel_ + visible_min().u, visible_max().v - p.y * uv_per_pixel_);
}

bool uv_view::is_within_pixels(const screen_point& p, int range, const pelarn::uv& t) const
{
    screen_point q;
    // The conversion must come first: q holds a pixel only when it succeeds.
    return uv_to_pixel(t, q) && is_within_distance_2d(q, p, range);
}

float uv_view::grid_spacing() const
{
    const float a = grid_interval_pixels * uv_per_pixel_;
    // Written as a negation so that a NaN would also end here.
    if (!(a > min_grid_spacing)) return min_grid_spacing;
    float s = min_grid_spacing;
    // Each round multiplies by 10; the bounded scale ends the loop long before 40.
    for (int i = 0; i < 40; ++i) {
        s *= 2.0f;
        if (a <= s) return s;
        s *= 5.0f;
        if (a <= s) return s;
    }
    return s;
}

void uv_view::zoom_by_wheel(int rotation)
{
    set_uv_per_pixel(rotation > 0 ? uv_per_pixel_ / wheel_factor : uv_per_pixel_ * wheel_factor);
}

void uv_view::pan()
{
    const int dx = tracker_.current.x - tracker_.previous.x;
    const int dy = tracker_.current.y - tracker_.previous.y;
    // The centre moves against the pointer; v takes a plus because y runs down. At 0.0025, 10
    // pixels right lowers the centre's u by 0.025.
    set_center(pelarn::uv(center_.u - dx * uv_per_pixel_, center_.v + dy * uv_per_pixel_));
}

pelarn::uv uv_view::drag_vector(bool snap) const
{
    pelarn::uv from = pixel_to_uv(tracker_.start);
    pelarn::uv to = pixel_to_uv(tracker_.current);
    if (snap) {
        from = snap_to_grid(from);
        to = snap_to_grid(to);
    }
    return to - from;
}

pelarn::uv uv_view::snap_to_grid(const pelarn::uv& t)
{
    const auto& source = uv_view_snap_source();
    // Calling an empty boost::function throws, hence the test.
    return source ? source(t) : t;
}

void uv_view::set_snap_source(boost::function<pelarn::uv(const pelarn::uv&)> source)
{
    uv_view_snap_source() = std::move(source);
}

} // namespace pelarn
