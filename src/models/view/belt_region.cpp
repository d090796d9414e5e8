/*
 * Tests a pixel by splitting its offset from the start into a part along the segment and a part
 * across it.
 */
#include "models/view/belt_region.h"

#include <cmath>

namespace pelarn {

belt_region::belt_region(const screen_point& start, const screen_point& end, int width)
    : start_(start), end_(end), width_(width)
{
}

bool belt_region::contains(const screen_point& q) const
{
    // Differences in double: both ends may lie anywhere in the int range.
    const float dx = static_cast<float>(static_cast<double>(end_.x) - start_.x);
    const float dy = static_cast<float>(static_cast<double>(end_.y) - start_.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Both divisions below need a non-zero length.
    if (length == 0.0f) return false;
    const float rx = static_cast<float>(static_cast<double>(q.x) - start_.x);
    const float ry = static_cast<float>(static_cast<double>(q.y) - start_.y);
    const float along = (dx * rx + dy * ry) / length;
    if (along < 0.0f || along > length) return false;
    // The cross product over the length is the distance from the line: from (0,0) to (10,0) with
    // width 4, (5,2) gives 2 and is inside, (5,3) is outside.
    const float across = std::fabs(dx * ry - dy * rx) / length;
    return across <= static_cast<float>(width_) * 0.5f;
}

} // namespace pelarn
