#include "models/view/uv_view.h"

#include "core/geometry.h"

namespace pelarn {

void uv_view::set_uv_per_pixel(const float& value)
{
    if (uv_per_pixel_ == value) return;
    const float old = uv_per_pixel_;
    uv_per_pixel_ = value;
    property_changed(property_event_args(this, "uv_per_pixel", old, value));
}

void uv_view::set_center(const pelarn::uv& value)
{
    if (center_.u == value.u && center_.v == value.v) return;
    const pelarn::uv old = center_;
    center_ = value;
    property_changed(property_event_args(this, "center", old, value));
}

void uv_view::set_hide_unselected_faces(const bool& value)
{
    if (hide_unselected_faces_ == value) return;
    hide_unselected_faces_ = value;
    property_changed(property_event_args(this, "hide_unselected_faces", !value, value));
}

void uv_view::set_do_hittest_by_opengl(const bool& value)
{
    if (do_hittest_by_opengl_ == value) return;
    do_hittest_by_opengl_ = value;
    property_changed(property_event_args(this, "do_hittest_by_opengl", !value, value));
}

void uv_view::set_client_size(int width, int height)
{
    client_width_ = width;
    client_height_ = height;
}

pelarn::uv uv_view::visible_min() const
{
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
    return uv_to_pixel(t, q) && is_within_distance_2d(q, p, range);
}

} // namespace pelarn
