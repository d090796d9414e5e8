// The face through which a model view places, projects and navigates the camera it
// looks through: the scene's camera models, each view's own camera and the
// document's default view camera. Points, directions and matrices are global. The
// view calls the navigation operations and `set_zoom` with the history suspended.
#pragma once
#include "core/matrix.h"
#include "core/vector.h"

namespace pelarn {

class model_view_camera {
public:
    virtual ~model_view_camera() = default;

    virtual void set_pos(const vector& pos) = 0;
    virtual vector pos() const = 0;
    virtual void set_focus(const vector& focus) = 0;
    virtual vector focus() const = 0;
    // Unit vector from the eye towards the focus.
    virtual vector eye_dir() const = 0;
    // The up vector with the roll applied.
    virtual vector up_dir() const = 0;
    // The focal length in film units (a film 24 high); also the near clipping distance.
    virtual void set_zoom(const float& zoom) = 0;
    virtual float zoom() const = 0;
    virtual void set_orthogonal(const bool& orthogonal) = 0;
    virtual bool orthogonal() const = 0;

    // World to film coordinates: the projection times the view matrix.
    virtual matrix view_projection_matrix() const = 0;
    // Camera coordinates to world.
    virtual matrix inverse_view_matrix() const = 0;
    // Film to world, with the scale the projection has at the depth of `point`.
    virtual matrix inverse_view_projection_at(const vector& point) const = 0;
    // World to camera coordinates: the eye at the origin looking along -z, up along +y.
    virtual matrix view_matrix() const = 0;
    // The distance of the point in front of the camera.
    virtual float depth_of(const vector& point) const = 0;

    // Moves the eye around the focus by angles in radians; false when the vertical
    // angle was clamped short of a pole (the clamped move is still made).
    virtual bool turn_camera(float vertical, float horizontal) = 0;
    // Moves the focus around the eye; false when clamped.
    virtual bool turn_focus(float vertical, float horizontal) = 0;
    // Moves the eye towards the focus, never closer than the zoom.
    virtual void move_forward(float distance) = 0;
};

} // namespace pelarn
