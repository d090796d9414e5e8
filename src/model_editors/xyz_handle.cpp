/*
 * Draws, picks and turns a three-axis handle that keeps its size on screen. Drawing and picking
 * both start from geometry_in, which gives the handle's scale in a view and the axes it shows, so
 * an axis that is not drawn cannot be picked either. The view remembers the pressed object and
 * part, and the drag methods read them back to choose an axis. The orientation is changed by
 * set_matrix, which normalizes its input, or reset to the identity by the menu code. A handle drag
 * needs begin_drag first, since rotate_by_drag turns the orientation saved there.
 */
#include "model_editors/xyz_handle.h"

#include <cmath>

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "core/angle.h"
#include "core/color.h"
#include "core/model_view_drawing.h"
#include "models/model.h"
#include "models/view/drawing_util.h"
#include "models/view/model_view.h"

namespace pelarn {

namespace xyz_handle_detail {

// Lengths are in handle units, 80 pixels each. A tip spans 0.6 to 1.0, so axis_length is its
// middle, where spheres and cubes sit, and cone_length must equal tip_end - tip_start.
constexpr float axis_length = 0.8f;
constexpr float tip_start = 0.6f;
constexpr float tip_end = 1.0f;
constexpr float center_half_size = 0.075f;
constexpr float cone_length = 0.4f;
constexpr float cube_tip_half_size = 0.75f * center_half_size;
constexpr int tip_divisions = 16;
// |axis · view direction| at or above this hides the axis.
constexpr float facing_limit = 0.99f;
// Below this the cross product of two unit axes counts as zero: they are parallel.
constexpr float parallel_limit = 1e-6f;

const color_t<float> axis_colors[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
const color_t<float> picked_color{1.0f, 1.0f, 0.0f};

vector unit_axis(int part)
{
    return part == 0 ? vector::x_dir() : part == 1 ? vector::y_dir() : vector::z_dir();
}

bool is_axis(int part)
{
    return part >= xyz_handle::x_part && part <= xyz_handle::z_part;
}

// m with unit axes and no translation; false when an axis cannot be scaled to unit
// length or a value is not finite.
bool orientation_of(const matrix& m, matrix& out)
{
    // Filled column by column, so on a false return it may be half written and must not be used.
    out = matrix();
    for (int c = 0; c < 3; ++c) {
        const vector v = m.column_vector(c);
        const float length = v.length();
        // Rejected before the division below, which would otherwise fill the axis with NaN or
        // infinite values.
        if (!std::isfinite(length) || length == 0.0f) return false;
        out.set_column_vector(c, v / length);
    }
    return true;
}

} // namespace xyz_handle_detail

xyz_handle::xyz_handle(int kind) : kind_(kind) {}

void xyz_handle::set_matrix(const pelarn::matrix& m)
{
    // Goes through a local so that a matrix rejected at its second or third axis leaves matrix_
    // untouched.
    pelarn::matrix oriented;
    if (xyz_handle_detail::orientation_of(m, oriented)) matrix_ = oriented;
}

vector xyz_handle::axis(int part) const
{
    return matrix_.column_vector(part).get_normalized();
}

void xyz_handle::begin_drag()
{
    saved_matrix_ = matrix_;
}

bool xyz_handle::pressed_on_axis(const model_view& view) const
{
    // A press on the centre box does not count: its part is 3, outside the axis range 0 to 2.
    return view.pressed_object() == this && xyz_handle_detail::is_axis(view.pressed_element());
}

void xyz_handle::rotate_by_drag(model_view& view)
{
    float angle = static_cast<float>(view.tracker().drag_amount());
    // The total angle since the press is rounded, not each step, so the handle rests on multiples
    // of 15 degrees from its saved orientation.
    if (view.held_modifiers() & mouse_drag_tracker::shift_key) angle = round_to_15_degrees(angle);
    // The axis comes from the saved orientation, the same one that is turned below, so it stays
    // fixed throughout the drag.
    const vector turn_axis = pressed_on_axis(view)
                                 ? saved_matrix_.column_vector(view.pressed_element()).get_normalized()
                                 : view.view_direction();
    pelarn::matrix m = saved_matrix_;
    m.rotate(turn_axis, angle);
    set_matrix(m);
}

vector xyz_handle::drag_axis(const model_view& view) const
{
    return pressed_on_axis(view) ? axis(view.pressed_element()) : view.view_direction();
}

vector xyz_handle::constrain(const vector& v, int part) const
{
    if (!xyz_handle_detail::is_axis(part)) return v;
    const vector d = axis(part);
    // d has unit length, so the dot product is the signed distance along it: (3, 4, 0) on an x
    // axis of (1, 0, 0) gives (3, 0, 0).
    return d * dot_product(v, d);
}

xyz_handle::geometry xyz_handle::geometry_in(const model_view& view) const
{
    geometry g;
    // The world length that covers 80 pixels at the handle's position. Where a pixel is 0.5 units
    // wide, s is 40 and an axis line ends 0.8 * 40 = 32 units from the centre.
    const float s = view.pixels_to_world(unit_pixels, position_);
    if (!std::isfinite(s) || s <= 0.0f) return g;
    g.valid = true;
    g.world = matrix_;
    g.world.equally_scale(s);
    // The position is written after the scaling, so it is not scaled along with the axes.
    g.world.set_column_vector(3, position_);
    const vector v = view.view_direction();
    // The limit 0.99 is the cosine of about 8 degrees, so an axis closer than that to the line of
    // sight is hidden. The absolute value covers axes pointing away from the viewer too.
    for (int i = 0; i < 3; ++i)
        g.shown[i] = std::fabs(dot_product(axis(i), v)) < xyz_handle_detail::facing_limit;
    return g;
}

// The shape is sized and shifted along y first and turned last, so the shift turns with it.
pelarn::matrix xyz_handle::tip_matrix(int part) const
{
    using namespace xyz_handle_detail;
    pelarn::matrix m;
    switch (kind_) {
    case cone_tips:
        m.scale(vector::x_dir(), center_half_size)
            .scale(vector::z_dir(), center_half_size)
            .scale(vector::y_dir(), cone_length)
            .translate(vector(0.0f, tip_start, 0.0f));
        break;
    case sphere_tips: m.equally_scale(center_half_size).translate(vector(0.0f, axis_length, 0.0f)); break;
    default: m.equally_scale(cube_tip_half_size).translate(vector(0.0f, axis_length, 0.0f)); break;
    }
    // The tips are made along y and turned onto x and z.
    if (part == x_part) m.rotate(vector::z_dir(), -90.0f);
    // A quarter turn about x takes a tip at (0, 0.8, 0) to (0, 0, 0.8); the turn of -90 degrees
    // about z takes it to (0.8, 0, 0).
    if (part == z_part) m.rotate(vector::x_dir(), 90.0f);
    return m;
}

void xyz_handle::draw(model_view_drawing& d)
{
    using namespace xyz_handle_detail;
    model_view* view = d.view();
    if (!view) return;
    const geometry g = geometry_in(*view);
    if (!g.valid) return;
    // With no press on this handle the value is -1 and the axes keep their own colours. They also
    // do for a press on the centre, whose part 3 matches no axis index.
    const int picked = view->pressed_object() == this ? view->pressed_element() : -1;
    auto color_of = [picked](int i) { return i == picked ? picked_color : axis_colors[i]; };

    d.set_layer(model_view_drawing::handle_layer);
    d.set_matrix(g.world);
    d.enable_lighting(false);
    d.enable_depth_test(true);
    // The lines carry no picking name: only the tips and the centre pick the handle,
    // as in the software pick.
    d.set_drawn_element(nullptr, -1);
    d.begin(model_view_drawing::lines);
    for (int i = 0; i < 3; ++i) {
        if (!g.shown[i]) continue;
        d.set_color(color_of(i));
        d.vertex(vector());
        d.vertex(unit_axis(i) * axis_length);
    }
    d.end();

    d.enable_depth_test(true);
    d.enable_lighting(true);
    // From here on, what is drawn carries the handle and a part number, the same numbers hit_test
    // reports.
    d.set_drawn_element(this, center_part);
    d.set_flat_material(picked_color);
    draw_box(d, pelarn::matrix().equally_scale(center_half_size));
    // A kind outside the three tip kinds shows only the axis lines and the centre box.
    if (kind_ < cone_tips || kind_ > cube_tips) return;
    for (int i = 0; i < 3; ++i) {
        if (!g.shown[i]) continue;
        d.set_drawn_element(this, i);
        d.set_flat_material(color_of(i));
        const pelarn::matrix tip = tip_matrix(i);
        if (kind_ == cone_tips)
            draw_cone(d, tip, tip_divisions);
        else if (kind_ == sphere_tips)
            draw_sphere(d, tip, tip_divisions);
        else
            draw_box(d, tip);
    }
}

bool xyz_handle::hit_test(int x, int y, int range, model_view& view, object** hit, int* part, int* layer,
                          float* depth)
{
    using namespace xyz_handle_detail;
    const geometry g = geometry_in(view);
    if (!g.valid) return false;
    const screen_point q(x, y);
    // The margin widens the target on screen: a range of 4 becomes 10 pixels.
    const int r = range + pick_margin;
    bool found = false;
    int best_part = -1;
    float best_depth = 0.0f;
    float d = 0.0f;
    if (view.hit_test_point(q, r, position_, &d)) {
        found = true;
        best_part = center_part;
        best_depth = d;
    }
    for (int i = 0; i < 3; ++i) {
        if (!g.shown[i]) continue;
        // Only the stretch from 0.6 to 1.0 is tested, so a click on the bare line near the centre
        // does not select the axis.
        const vector a = g.world * (unit_axis(i) * tip_start);
        const vector b = g.world * (unit_axis(i) * tip_end);
        // A later hit must be strictly nearer: between equal depths the first wins.
        if (view.hit_test_segment(q, r, a, b, &d) && (!found || d < best_depth)) {
            found = true;
            best_part = i;
            best_depth = d;
        }
    }
    if (!found) return false;
    if (hit) *hit = this;
    if (part) *part = best_part;
    if (layer) *layer = model_view_drawing::handle_layer;
    if (depth) *depth = best_depth;
    return true;
}

void xyz_handle::popup_menu(wxWindow* window)
{
    if (!window) return;
    // Built for each popup: a menu kept in a static would outlive the toolkit.
    wxMenu menu;
    menu.Append(align_to_normal_id, _("Turn the handle to the normal of selection"));
    menu.Append(default_direction_id, _("Set default handle direction"));
    window->PopupMenu(&menu);
}

// Carries out the choice by its id, as popup_menu only shows the entries. Other ids are ignored.
void xyz_handle::on_menu(int id)
{
    if (id == align_to_normal_id)
        align_to_selection_normal();
    else if (id == default_direction_id)
        matrix_ = pelarn::matrix();
}

void xyz_handle::align_to_selection_normal()
{
    using namespace xyz_handle_detail;
    vector sum;
    int total = 0;
    for (model* m : model::selections_with_descendants()) {
        int count = 0;
        const vector n = m->selection_normal(&count);
        if (count == 0) continue;
        // Each model's normal is weighted by its count. Normals (1, 0, 0) with count 3 and (0, 1,
        // 0) with count 1 sum to (3, 1, 0), which normalizes to about (0.95, 0.32, 0).
        sum += n * static_cast<float>(count);
        total += count;
    }
    // Having no normals at all resets the handle to its default direction.
    if (total == 0) {
        matrix_ = pelarn::matrix();
        return;
    }
    // Normals that cancel out give no direction to turn to: the handle stays.
    const float length = sum.length();
    if (!std::isfinite(length) || length == 0.0f) return;
    const vector n = sum / length;
    const vector y = axis(y_part);
    pelarn::matrix m = matrix_;
    // A cross product near zero means y and n are parallel, and the sign of the dot product tells
    // which way. If they already agree there is nothing to turn.
    if (cross_product(y, n).length() < parallel_limit) {
        if (dot_product(y, n) > 0.0f) return;
        // Opposite directions: half a turn about the handle's own x axis.
        m.rotate(axis(x_part), 180.0f);
    } else {
        pelarn::matrix turn;
        turn.transform_of(y, n);
        // Multiplied from the left, the turn acts in world space after the present orientation. It
        // takes the y axis onto n and carries x and z along.
        m = turn * m;
    }
    set_matrix(m);
}

} // namespace pelarn
