// The extent of a model in global coordinates, as the model slot `bounding_box`
// returns it.
#pragma once
#include <algorithm>

#include "core/vector.h"

namespace pelarn {

struct bounding_box {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float min_z = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    float max_z = 0.0f;

    // Keeps the smaller minima and the larger maxima.
    void merge(const bounding_box& b)
    {
        min_x = std::min(min_x, b.min_x);
        min_y = std::min(min_y, b.min_y);
        min_z = std::min(min_z, b.min_z);
        max_x = std::max(max_x, b.max_x);
        max_y = std::max(max_y, b.max_y);
        max_z = std::max(max_z, b.max_z);
    }

    // Widens the box to hold a point.
    void add(const vector& p)
    {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        min_z = std::min(min_z, p.z);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
        max_z = std::max(max_z, p.z);
    }
};

inline bool operator==(const bounding_box& a, const bounding_box& b)
{
    return a.min_x == b.min_x && a.min_y == b.min_y && a.min_z == b.min_z && a.max_x == b.max_x &&
           a.max_y == b.max_y && a.max_z == b.max_z;
}

} // namespace pelarn
