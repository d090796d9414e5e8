#include "models/view/lasso_region.h"

#include <algorithm>
#include <cmath>

namespace pelarn {

namespace {

// The unit direction from q to p, in single precision; false for p = q.
bool lasso_direction(const screen_point& q, const screen_point& p, float& x, float& y)
{
    x = static_cast<float>(static_cast<double>(p.x) - q.x);
    y = static_cast<float>(static_cast<double>(p.y) - q.y);
    const float length = std::sqrt(x * x + y * y);
    if (length == 0.0f) return false;
    x /= length;
    y /= length;
    return true;
}

// Half of a full turn and a little less: a point wound around once sums to about
// +-2 pi, one outside to about 0.
constexpr float lasso_inside_angle = 3.14f;

} // namespace

bool lasso_region::contains(const screen_point& q) const
{
    const std::size_t n = outline.size();
    if (n < 3) return false;
    float ux = 0.0f, uy = 0.0f;
    // A point on the outline has no direction to it: it lies on the border, outside.
    if (!lasso_direction(q, outline[0], ux, uy)) return false;
    float sum = 0.0f;
    for (std::size_t i = 1; i <= n; ++i) {
        float vx = 0.0f, vy = 0.0f;
        if (!lasso_direction(q, outline[i % n], vx, vy)) return false;
        const float a = std::acos(std::clamp(ux * vx + uy * vy, -1.0f, 1.0f));
        sum += (ux * vy - uy * vx < 0.0f) ? -a : a;
        ux = vx;
        uy = vy;
    }
    return std::fabs(sum) >= lasso_inside_angle;
}

} // namespace pelarn
