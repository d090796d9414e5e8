#include "models/view/circle_region.h"

namespace pelarn {

circle_region::circle_region(const screen_point& center, int radius) : circle_region(center.x, center.y, radius) {}

circle_region::circle_region(int x, int y, int radius) : x_(x), y_(y), radius_(radius) {}

bool circle_region::contains(const screen_point& q) const
{
    // Squares of int differences reach 2^64: taken in doubles, exact for every
    // distance a window can show and never overflowing for clamped far points.
    const double dx = static_cast<double>(q.x) - x_, dy = static_cast<double>(q.y) - y_;
    const double r = radius_;
    return dx * dx + dy * dy < r * r;
}

} // namespace pelarn
