/*
 * Weighs a point by its distance to the last step of a stroke; start_at shrinks that step to a
 * single point and move_to shifts it on by one position.
 */
#include "models/skin/skin_weight_brush.h"

#include <algorithm>
#include <cmath>

namespace pelarn {

void skin_weight_brush::start_at(double x, double y)
{
    previous_x_ = current_x_ = x;
    previous_y_ = current_y_ = y;
}

void skin_weight_brush::move_to(double x, double y)
{
    previous_x_ = current_x_;
    previous_y_ = current_y_;
    current_x_ = x;
    current_y_ = y;
}

double skin_weight_brush::brush_weight(double x, double y) const
{
    const double ex = current_x_ - previous_x_;
    const double ey = current_y_ - previous_y_;
    const double length2 = ex * ex + ey * ey;
    double t = 0.0;
    // A step of zero length keeps t at 0, so its single point is measured. From (0, 0) to (10, 0),
    // the point (15, 0) gives 1.5, clamped to 1: distance 5, weight 0.75 at size 20.
    if (length2 > 0.0) t = std::clamp(((x - previous_x_) * ex + (y - previous_y_) * ey) / length2, 0.0, 1.0);
    const double distance = std::hypot(x - (previous_x_ + t * ex), y - (previous_y_ + t * ey));
    if (distance == 0.0) return 1.0;
    if (distance > brush_size) return 0.0;
    return 1.0 - distance / brush_size;
}

} // namespace pelarn
