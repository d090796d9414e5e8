// The measures of a scene box that the irradiance cache, the photon map and the
// background take from it: its corners as points, its centre and its diagonal; and the
// scale of the margin the renderer adds around it.
#pragma once
#include <algorithm>
#include <cmath>

#include "core/vector.h"
#include "models/bounding_box.h"

namespace pelarn {

inline vector box_min(const bounding_box& box) { return vector(box.min_x, box.min_y, box.min_z); }
inline vector box_max(const bounding_box& box) { return vector(box.max_x, box.max_y, box.max_z); }

// The midpoint of the two corners.
inline vector box_center(const bounding_box& box) { return (box_min(box) + box_max(box)) * 0.5f; }

// The length of the diagonal, in single precision.
inline float box_diagonal(const bounding_box& box) { return (box_max(box) - box_min(box)).length(); }

// The margin the renderer adds around the scene box is given for a scene of this size
// and multiplied by `scene_length_scale`, so that it is the same share of the scene at
// any size, and the box's measures (the photon map's gathering distance, the
// irradiance cache's radii) stay that share too.
constexpr float reference_scene_size = 1000.0f;

// The scene's size over `reference_scene_size`, its size being the largest of the
// box's extents. Only the extents: where the scene stands must not change its measures
// (rounding near far coordinates is the ray tracer's own concern). 1 for a box of no
// size (no triangles, or one point) or of a size that is not finite; exactly 1 for a
// scene whose size is exactly the reference size.
inline float scene_length_scale(const bounding_box& box)
{
    const float size = std::max({box.max_x - box.min_x, box.max_y - box.min_y, box.max_z - box.min_z});
    return size > 0.0f && std::isfinite(size) ? size / reference_scene_size : 1.0f;
}

inline bounding_box make_box(const vector& lo, const vector& hi)
{
    bounding_box b;
    b.min_x = lo.x;
    b.min_y = lo.y;
    b.min_z = lo.z;
    b.max_x = hi.x;
    b.max_y = hi.y;
    b.max_z = hi.z;
    return b;
}

} // namespace pelarn
