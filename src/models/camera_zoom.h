// The range of a camera's zoom (focal length in film units). The projections, the
// eye rays and the frustum divide by the zoom, so every camera setter and file read
// keeps it within these bounds.
#pragma once
#include <cmath>

namespace pelarn {

// Below this the field of view is wider than 179.9 degrees on the 24-unit film.
constexpr float min_camera_zoom = 0.01f;
// Above this the squared length of an eye ray's direction nears the float limit.
constexpr float max_camera_zoom = 1.0e6f;

// The zoom to store for a requested one: clamped into the range; a value that is not
// a number keeps `current`.
inline float bounded_camera_zoom(float requested, float current)
{
    if (std::isnan(requested)) return current;
    if (requested < min_camera_zoom) return min_camera_zoom;
    if (requested > max_camera_zoom) return max_camera_zoom;
    return requested;
}

} // namespace pelarn
