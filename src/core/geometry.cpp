/*
 * Answers distance and hit tests on window pixels, plus one distance on 3D points. The pixel
 * functions widen coordinate differences to 64 bits before anything is multiplied, and the
 * crossing and triangle tests solve their two unknowns as quotients of 2D cross products. The
 * segment hit test rests on the segment distance, which rests on the point distance, so a change
 * to a lower one moves the results of those above. No state is kept between calls, and output
 * pointers may be null.
 */
#include "core/geometry.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace pelarn {

namespace {

// Below this magnitude a 2D cross product counts as zero: parallel segments or a
// degenerate triangle.
constexpr float parallel_tolerance = 0.00001f;

// Window points may lie anywhere in the int range (far projections are clamped to
// it), so differences and products are taken in 64 bits and doubles.
std::int64_t geometry_difference_2d(int a, int b) { return static_cast<std::int64_t>(a) - b; }

// Zero for parallel vectors. Swapping the two vectors flips the sign, so the quotients below hold
// only with the argument order they use.
double geometry_cross_2d(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by)
{
    return static_cast<double>(ax) * static_cast<double>(by) - static_cast<double>(ay) * static_cast<double>(bx);
}

} // namespace

screen_point to_screen_point(float x, float y)
{
    screen_point p;
    // The result can be ignored: a refused position leaves p as it was constructed, and that is
    // what gets returned.
    to_screen_point(x, y, p);
    return p;
}

bool to_screen_point(float x, float y, screen_point& out)
{
    // NaN would pass both comparisons of the clamp unchanged and reach the cast to int, which is
    // undefined for it.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // Clamped in double: the float nearest to the int range's top lies above it.
    const auto clamp_to_int = [](float c) {
        const double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // Truncated before clamping: -3.7 gives -3, and 5e9 gives 2147483647.
        const double t = std::trunc(static_cast<double>(c));
        return static_cast<int>(t < lo ? lo : (t > hi ? hi : t));
    };
    out = screen_point(clamp_to_int(x), clamp_to_int(y));
    return true;
}

// Solves p1 + t r = q1 + u s, with r and s the segment vectors and d = q1 - p1. Crossing both
// sides with s leaves t, with r leaves u. For (0,0)–(10,0) and (4,-5)–(4,5) the denominator is
// -100, t = -40 / -100 = 0.4 and u = -50 / -100 = 0.5, so they cross at (4,0). Both outputs stay
// untouched when the result is false.
bool intersect_segments_2d(const screen_point& p1, const screen_point& p2, const screen_point& q1,
                           const screen_point& q2, screen_point& crossing, float& t)
{
    const std::int64_t rx = geometry_difference_2d(p2.x, p1.x), ry = geometry_difference_2d(p2.y, p1.y);
    const std::int64_t sx = geometry_difference_2d(q2.x, q1.x), sy = geometry_difference_2d(q2.y, q1.y);
    const std::int64_t dx = geometry_difference_2d(q1.x, p1.x), dy = geometry_difference_2d(q1.y, p1.y);
    const double denominator = geometry_cross_2d(sx, sy, rx, ry);
    // The cross product of whole numbers is whole, so this catches just zero; the next possible
    // magnitude is 1.
    if (std::fabs(denominator) < parallel_tolerance)
        return false;
    const float tp = static_cast<float>(geometry_cross_2d(sx, sy, dx, dy) / denominator);
    const float uq = static_cast<float>(geometry_cross_2d(rx, ry, dx, dy) / denominator);
    if (tp < 0.0f || tp > 1.0f || uq < 0.0f || uq > 1.0f)
        return false;
    crossing = to_screen_point(static_cast<float>(p1.x + tp * rx), static_cast<float>(p1.y + tp * ry));
    t = tp;
    return true;
}

float distance_2d(const screen_point& a, const screen_point& b)
{
    const double dx = static_cast<double>(geometry_difference_2d(b.x, a.x));
    const double dy = static_cast<double>(geometry_difference_2d(b.y, a.y));
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Projects p onto the segment's direction; f is the projection's distance from s1 in pixels.
// Before or past the ends the nearest point is that end, otherwise the distance is the cross
// product over the length. For (0,0)–(10,0), p = (4,3) gives f = 4 and distance 30 / 10 = 3, while
// p = (13,4) gives f = 13, so along is 10 and the distance to s2 is 5.
float distance_to_segment_2d(const screen_point& s1, const screen_point& s2, const screen_point& p,
                             float* along)
{
    const float length = distance_2d(s1, s2);
    // A segment of equal ends is the point s1; dividing by its zero length would make
    // every distance NaN and the segment unpickable.
    if (length == 0.0f) {
        if (along)
            *along = 0.0f;
        return distance_2d(p, s1);
    }
    const float ex = static_cast<float>(geometry_difference_2d(s2.x, s1.x)), ey = static_cast<float>(geometry_difference_2d(s2.y, s1.y));
    const float px = static_cast<float>(geometry_difference_2d(p.x, s1.x)), py = static_cast<float>(geometry_difference_2d(p.y, s1.y));
    const float f = (px * ex + py * ey) / length;
    if (f < 0.0f) {
        if (along)
            *along = 0.0f;
        return distance_2d(p, s1);
    }
    if (f > length) {
        if (along)
            *along = length;
        return distance_2d(p, s2);
    }
    if (along)
        *along = f;
    return std::fabs(ex * py - ey * px) / length;
}

// Compares squares, so no root is taken and the border case is not blurred by one.
bool is_within_distance_2d(const screen_point& p, const screen_point& q, int range)
{
    const double dx = static_cast<double>(geometry_difference_2d(p.x, q.x));
    const double dy = static_cast<double>(geometry_difference_2d(p.y, q.y));
    const double r = range;
    return dx * dx + dy * dy <= r * r;
}

bool is_near_segment_2d(const screen_point& s1, const screen_point& s2, const screen_point& p, int range,
                        float* fraction)
{
    // Far outside the segment's box on either axis: farther than `range` from it.
    const std::int64_t margin = range;
    // The 64-bit margin keeps these sums from overflowing for points clamped to the ends of the
    // int range.
    if (p.x + margin < std::min(s1.x, s2.x) || p.x - margin > std::max(s1.x, s2.x) ||
        p.y + margin < std::min(s1.y, s2.y) || p.y - margin > std::max(s1.y, s2.y))
        return false;
    const float length = distance_2d(s1, s2);
    if (length == 0.0f) return false;
    float along = 0.0f;
    if (distance_to_segment_2d(s1, s2, p, &along) > static_cast<float>(range)) return false;
    // The distance test keeps along between 0 and length, so the quotient stays within 0 and 1. It
    // is written on a hit only.
    if (fraction) *fraction = along / length;
    return true;
}

float distance_to_segment(const vector& s1, const vector& s2, const vector& p, float* along)
{
    if (s1 == s2)
        return (p - s1).length();
    const vector e = s2 - s1;
    const float length = e.length();
    // Equal ends have returned above, as their zero length could not be divided by. With n of unit
    // length, f is a true distance along the segment and s1 + f * n the foot of the perpendicular
    // from p.
    const vector n = e / length;
    const float f = dot_product(n, p - s1);
    if (f < 0.0f) {
        if (along)
            *along = 0.0f;
        return (s1 - p).length();
    }
    if (f > length) {
        if (along)
            *along = length;
        return (s2 - p).length();
    }
    if (along)
        *along = f;
    return (p - (s1 + f * n)).length();
}

// Solves for u and v by Cramer's rule. With a = (0,0), b = (10,0), c = (0,10) and p = (2,3) the
// denominator is 100, u = 0.2 and v = 0.3; both are non-negative and their sum is at most 1, so p
// is inside. Either winding works, since the denominator's sign cancels in both quotients.
bool is_in_triangle_2d(const screen_point& a, const screen_point& b, const screen_point& c,
                       const screen_point& p, float* u, float* v)
{
    const std::int64_t bx = geometry_difference_2d(b.x, a.x), by = geometry_difference_2d(b.y, a.y);
    const std::int64_t cx = geometry_difference_2d(c.x, a.x), cy = geometry_difference_2d(c.y, a.y);
    const std::int64_t px = geometry_difference_2d(p.x, a.x), py = geometry_difference_2d(p.y, a.y);
    const double denominator = geometry_cross_2d(bx, by, cx, cy);
    if (std::fabs(denominator) < parallel_tolerance)
        return false;
    const float uu = static_cast<float>(geometry_cross_2d(px, py, cx, cy) / denominator);
    const float vv = static_cast<float>(geometry_cross_2d(bx, by, px, py) / denominator);
    // Written before the inside test, so a point outside a proper triangle still gets its
    // coordinates.
    if (u)
        *u = uu;
    if (v)
        *v = vv;
    return uu >= 0.0f && vv >= 0.0f && uu + vv <= 1.0f;
}

} // namespace pelarn
