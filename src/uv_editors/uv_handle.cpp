/*
 * Builds, draws and picks a handle made of a center square and one knob on each uv axis. parts()
 * lays out the three outlines around the position, and both draw and hit_test start from it, so
 * the picture and the software pick agree. A dragging tool can then pass the picked part to
 * constrain_to_part to limit its movement to one axis.
 */
#include "uv_editors/uv_handle.h"

#include <cmath>

#include "core/color.h"
#include "models/view/uv_view.h"
#include "models/view/uv_view_click_info.h"
#include "models/view/uv_view_drawing.h"

namespace pelarn {

namespace {

// The parts in handle units, relative to the position.
std::vector<uv> uv_handle_unit_part(int part, int shape)
{
    if (part == uv_handle::center_part)
        return {uv(-0.075f, 0.075f), uv(-0.075f, -0.075f), uv(0.075f, -0.075f), uv(0.075f, 0.075f)};
    const bool u = part == uv_handle::u_part;
    std::vector<uv> points;
    switch (shape) {
    case uv_handle::circle_shape:
        for (int i = 0; i < 16; ++i) {
            // Sixteen steps of 22.5 degrees around 0.8 on the axis: for the u knob i = 0 gives
            // (0.85625, 0) and i = 4 gives about (0.8, 0.05625).
            const float t = static_cast<float>(i * 2.0 * 3.14159265358979 / 16.0);
            const float a = 0.05625f * std::cos(t), b = 0.05625f * std::sin(t);
            points.push_back(u ? uv(0.8f + a, b) : uv(a, 0.8f + b));
        }
        break;
    case uv_handle::square_shape:
        if (u)
            points = {uv(0.74375f, -0.05625f), uv(0.85625f, -0.05625f), uv(0.85625f, 0.05625f), uv(0.74375f, 0.05625f)};
        else
            points = {uv(-0.05625f, 0.74375f), uv(0.05625f, 0.74375f), uv(0.05625f, 0.85625f), uv(-0.05625f, 0.85625f)};
        break;
    // Any other shape value gives an arrowhead with its tip at 1.0 and its base at 0.6.
    default:
        if (u)
            points = {uv(1.0f, 0.0f), uv(0.6f, 0.075f), uv(0.6f, -0.075f)};
        else
            points = {uv(0.0f, 1.0f), uv(-0.075f, 0.6f), uv(0.075f, 0.6f)};
        break;
    }
    return points;
}

// The mean of the corners, used as the end of the axis line and as the pick point; for the u
// arrowhead it lies at (1.0 + 0.6 + 0.6) / 3, about 0.733. The list must not be empty, as its size
// is the divisor.
uv uv_handle_centroid(const std::vector<uv>& points)
{
    uv sum;
    for (const uv& p : points) sum += p;
    return sum / static_cast<float>(points.size());
}

// The view's click entries tell which part is held; the handle itself stores no pressed state.
bool uv_handle_part_pressed(const uv_handle* handle, const uv_view* view, int part)
{
    if (!view) return false;
    for (const uv_view_click_info& e : view->click_entries()) {
        if (e.clicked() != handle) continue;
        for (int id : e.ids())
            if (id == part) return true;
    }
    return false;
}

// The polygon of one part, each vertex darker than the one before.
void uv_handle_fill(uv_view_drawing& d, const std::vector<uv>& points, const color_t<float>& c, int kind)
{
    d.begin(kind);
    float f = 1.0f;
    // The factors run 1, 0.8, 0.64, 0.512; the last corner of the 16-sided circle is down to about
    // 0.035.
    for (const uv& p : points) {
        d.set_color(color_t<float>(c.r * f, c.g * f, c.b * f));
        d.vertex(p);
        f *= 0.8f;
    }
    d.end();
}

} // namespace

std::array<std::vector<uv>, 3> uv_handle::parts(const uv_view& view) const
{
    // One handle unit is unit_pixels on the screen at any zoom, so the uv size shrinks as the view
    // is enlarged.
    const float scale = view.uv_per_pixel() * unit_pixels;
    std::array<std::vector<uv>, 3> result;
    for (int part = 0; part < 3; ++part) {
        for (const uv& p : uv_handle_unit_part(part, shape)) result[part].push_back(position + p * scale);
    }
    return result;
}

void uv_handle::draw(uv_view_drawing& d)
{
    const uv_view* view = d.view();
    if (!view) return;
    const auto points = parts(*view);
    const color_t<float> yellow(1.0f, 1.0f, 0.0f);
    const color_t<float> colors[3] = {
        yellow, uv_handle_part_pressed(this, view, u_part) ? yellow : color_t<float>(1.0f, 0.0f, 0.0f),
        uv_handle_part_pressed(this, view, v_part) ? yellow : color_t<float>(0.0f, 1.0f, 0.0f)};
    d.set_layer(uv_view_drawing::handle_layer);
    for (int part : {u_part, v_part}) {
        // The axis line is drawn under no object, so only the knob carries the handle's name and
        // part id.
        d.set_drawn_object(nullptr, 0);
        d.set_color(colors[part]);
        d.begin(uv_view_drawing::lines);
        d.vertex(position);
        d.vertex(uv_handle_centroid(points[part]));
        d.end();
        d.set_drawn_object(this, part);
        uv_handle_fill(d, points[part], colors[part], uv_view_drawing::polygon);
        d.clear_names();
    }
    d.set_drawn_object(this, center_part);
    uv_handle_fill(d, points[center_part], yellow, uv_view_drawing::quads);
    d.clear_names();
}

bool uv_handle::hit_test(const screen_point& point, int range, const uv_view& view, uv_view_click_info& entry)
{
    const auto points = parts(view);
    // The center is tried first and wins where the ranges overlap. The distance is measured to the
    // part's centroid, not to its outline.
    for (int part = 0; part < 3; ++part) {
        if (!view.is_within_pixels(point, range + hit_margin, uv_handle_centroid(points[part]))) continue;
        entry.reset(this, uv_view_drawing::handle_layer);
        entry.add_id(part);
        entry.freeze();
        return true;
    }
    return false;
}

// (0.3, 0.2) becomes (0.3, 0) for the u part and (0, 0.2) for the v part; the center moves freely.
uv uv_handle::constrain_to_part(const uv& vector, int part)
{
    if (part == u_part) return uv(vector.u, 0.0f);
    if (part == v_part) return uv(0.0f, vector.v);
    return vector;
}

} // namespace pelarn
