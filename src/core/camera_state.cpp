/*
 * Derives everything about the view from eye, focus, zoom and roll on each call and caches
 * nothing, so a changed field takes effect at once. Turning reads the current direction back as
 * two angles, shifts them, clamps the vertical one and rebuilds the moved end at the same
 * distance. The view matrix looks down negative z and takes its roll from the up vector.
 */
#include "core/camera_state.h"

#include <algorithm>
#include <cmath>

#include "core/angle.h"

namespace pelarn {

namespace {

// Limits of the vertical angle while turning, in radians: the view never reaches
// straight up or straight down, where the horizontal angle is undefined.
constexpr float min_vertical_angle = 0.01f;
constexpr float max_vertical_angle = 3.14f;

// The vertical angle starts at +y, the horizontal one at +z toward +x: (pi/2, 0) gives (0, 0, 1).
vector direction_of(float vertical, float horizontal)
{
    return vector(std::sin(vertical) * std::sin(horizontal), std::cos(vertical),
                  std::sin(vertical) * std::cos(horizontal));
}

// Clamps the vertical angle into its limits; false when it had to.
bool clamp_vertical(float& angle)
{
    if (angle < min_vertical_angle) {
        angle = min_vertical_angle;
        return false;
    }
    if (angle > max_vertical_angle) {
        angle = max_vertical_angle;
        return false;
    }
    return true;
}

} // namespace

float camera_state::distance() const { return (focus - pos).length(); }

vector camera_state::direction() const { return (focus - pos).get_normalized(); }

float camera_state::horizontal_angle() const
{
    const vector d = direction();
    return std::atan2(d.x, d.z);
}

float camera_state::vertical_angle() const
{
    // Rounding can leave y just past 1, where acos returns NaN.
    return std::acos(std::clamp(direction().y, -1.0f, 1.0f));
}

vector camera_state::up() const
{
    const float e = vertical_angle();
    const float h = horizontal_angle();
    // Rebuilt from the angles, so it stays a unit vector even when eye and focus coincide and
    // direction() is zero.
    const vector d = direction_of(e, h);
    // Perpendicular to d and pointing as far upward as d allows.
    const vector u0(-std::cos(e) * std::sin(h), std::sin(e), -std::cos(e) * std::cos(h));
    const float r = to_radians(roll);
    const float c = std::cos(r);
    // u0 turned about d by the roll (Rodrigues' formula).
    return u0 * c + cross_product(d, u0) * std::sin(r) + d * (dot_product(d, u0) * (1.0f - c));
}

vector camera_state::right() const { return cross_product(direction(), up()).get_normalized(); }

bool camera_state::turn_camera(float dv, float dh)
{
    const float d = distance();
    float e = vertical_angle() + dv;
    const bool unclamped = clamp_vertical(e);
    const float h = horizontal_angle() + dh;
    pos = focus - d * direction_of(e, h);
    return unclamped;
}

bool camera_state::turn_focus(float dv, float dh)
{
    const float d = distance();
    float e = vertical_angle() - dv;
    const bool unclamped = clamp_vertical(e);
    const float h = horizontal_angle() - dh;
    focus = pos + d * direction_of(e, h);
    return unclamped;
}

void camera_state::move_forward(float amount)
{
    // With zoom 35, moving 80 from distance 100 stops at 35, and an eye already at 20 is pushed
    // out to 35.
    const float d = std::max(zoom, distance() - amount);
    pos = focus - direction() * d;
}

matrix camera_state::view_matrix() const
{
    matrix m;
    m.look_at(pos, focus, up());
    return m;
}

matrix camera_state::inverse_view_matrix() const { return view_matrix().get_inverted(); }

matrix camera_state::projection_matrix() const
{
    matrix m;
    m(2, 2) = -1.0f;
    if (!orthogonal) {
        // w becomes depth / zoom: at zoom 35 and depth 70 it is 2, which halves the size.
        m(3, 2) = -1.0f / zoom;
        m(3, 3) = 0.0f;
    }
    return m;
}

matrix camera_state::view_projection_matrix() const { return projection_matrix() * view_matrix(); }

float camera_state::depth_of(const vector& point) const { return -(view_matrix() * point).z; }

matrix camera_state::projection_matrix_at(const vector& point) const
{
    matrix m;
    m(2, 2) = -1.0f;
    if (!orthogonal)
        m(3, 3) = zoom / depth_of(point);
    return m;
}

matrix camera_state::inverse_view_projection_at(const vector& point) const
{
    // The second factor goes in uninverted: dividing by its w of zoom / depth already scales by
    // depth / zoom, undoing the perspective at that depth.
    return inverse_view_matrix() * projection_matrix_at(point);
}

} // namespace pelarn
