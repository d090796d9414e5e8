/*
 * Turns two corners in any order into a least corner and a size, then tests points against them.
 */
#include "models/view/rect_region.h"

#include <algorithm>

namespace pelarn {

// Corners (5, 9) and (2, 9) give x 2, width 4 and height 1.
rect_region::rect_region(const screen_point& a, const screen_point& b)
    : x_(std::min(a.x, b.x)), y_(std::min(a.y, b.y)),
      width_(std::max<long long>(a.x, b.x) - std::min<long long>(a.x, b.x) + 1),
      height_(std::max<long long>(a.y, b.y) - std::min<long long>(a.y, b.y) + 1)
{
}

bool rect_region::contains(const screen_point& q) const
{
    return q.x >= x_ && q.y >= y_ && static_cast<long long>(q.y) - y_ < height_ &&
           static_cast<long long>(q.x) - x_ < width_;
}

} // namespace pelarn
