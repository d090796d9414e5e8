// The measures of a scene box that the irradiance cache, the photon map and the
// background take from it: its corners as points, its centre and its diagonal.
#pragma once
#include "core/vector.h"
#include "models/bounding_box.h"

namespace pelarn {

inline vector box_min(const bounding_box& box) { return vector(box.min_x, box.min_y, box.min_z); }
inline vector box_max(const bounding_box& box) { return vector(box.max_x, box.max_y, box.max_z); }

// The midpoint of the two corners.
inline vector box_center(const bounding_box& box) { return (box_min(box) + box_max(box)) * 0.5f; }

// The length of the diagonal, in single precision.
inline float box_diagonal(const bounding_box& box) { return (box_max(box) - box_min(box)).length(); }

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
