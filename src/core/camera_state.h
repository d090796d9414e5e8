// The record of a viewing camera (eye, focus, zoom, roll, projection kind) with the
// orbit, turn and dolly motions of view navigation and the matrices derived from it.
// Angles are radians except `roll`, which is a property in degrees.
#pragma once
#include "core/matrix.h"
#include "core/vector.h"

namespace pelarn {

struct camera_state {
    vector pos = vector(1000.0f, 1000.0f, 1000.0f);
    vector focus;
    // Focal length in scene units: a point at depth d is drawn at zoom/d of its size.
    // It is also the closest the eye may come to the focus.
    float zoom = 35.0f;
    float roll = 0.0f; // degrees, about the viewing direction
    bool orthogonal = false;

    float distance() const;
    // Unit vector from the eye to the focus (zero when they coincide).
    vector direction() const;
    // atan2(direction.x, direction.z)
    float horizontal_angle() const;
    // 0 looking straight up, pi looking straight down.
    float vertical_angle() const;
    vector up() const;
    vector right() const;

    // Orbits the eye around the focus; false when the vertical angle had to be
    // clamped (the clamped motion is still made).
    bool turn_camera(float dv, float dh);
    // Turns the focus around the eye; false when clamped.
    bool turn_focus(float dv, float dh);
    // Moves the eye toward the focus (away for a negative amount), never closer
    // than `zoom`.
    void move_forward(float amount);

    matrix view_matrix() const;
    matrix inverse_view_matrix() const;
    matrix projection_matrix() const;
    matrix view_projection_matrix() const;
    // The point's distance in front of the eye.
    float depth_of(const vector& point) const;
    // The projection with the perspective division replaced by the fixed factor
    // zoom / depth of `point`.
    matrix projection_matrix_at(const vector& point) const;
    matrix inverse_view_projection_at(const vector& point) const;
};

} // namespace pelarn
