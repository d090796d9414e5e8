#include "core/geometry.h"

#include <cmath>

namespace pelarn {

namespace {

// Below this magnitude a 2D cross product counts as zero: parallel segments or a
// degenerate triangle.
constexpr float parallel_tolerance = 0.00001f;

int cross_2d(int ax, int ay, int bx, int by) { return ax * by - ay * bx; }

} // namespace

bool intersect_segments_2d(const screen_point& p1, const screen_point& p2, const screen_point& q1,
                           const screen_point& q2, screen_point& crossing, float& t)
{
    const int rx = p2.x - p1.x, ry = p2.y - p1.y;
    const int sx = q2.x - q1.x, sy = q2.y - q1.y;
    const int dx = q1.x - p1.x, dy = q1.y - p1.y;
    const int denominator = sx * ry - sy * rx;
    if (std::fabs(static_cast<float>(denominator)) < parallel_tolerance)
        return false;
    const float tp = static_cast<float>(dy * sx - dx * sy) / denominator;
    const float uq = static_cast<float>(rx * dy - dx * ry) / denominator;
    if (tp < 0.0f || tp > 1.0f || uq < 0.0f || uq > 1.0f)
        return false;
    crossing = screen_point(static_cast<int>(p1.x + tp * rx), static_cast<int>(p1.y + tp * ry));
    t = tp;
    return true;
}

float distance_2d(const screen_point& a, const screen_point& b)
{
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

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
    const float ex = static_cast<float>(s2.x - s1.x), ey = static_cast<float>(s2.y - s1.y);
    const float px = static_cast<float>(p.x - s1.x), py = static_cast<float>(p.y - s1.y);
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

float distance_to_segment(const vector& s1, const vector& s2, const vector& p, float* along)
{
    if (s1 == s2)
        return (p - s1).length();
    const vector e = s2 - s1;
    const float length = e.length();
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

bool is_in_triangle_2d(const screen_point& a, const screen_point& b, const screen_point& c,
                       const screen_point& p, float* u, float* v)
{
    const int bx = b.x - a.x, by = b.y - a.y;
    const int cx = c.x - a.x, cy = c.y - a.y;
    const int px = p.x - a.x, py = p.y - a.y;
    const int denominator = cross_2d(bx, by, cx, cy);
    if (std::fabs(static_cast<float>(denominator)) < parallel_tolerance)
        return false;
    const float uu = static_cast<float>(cross_2d(px, py, cx, cy)) / denominator;
    const float vv = static_cast<float>(cross_2d(bx, by, px, py)) / denominator;
    if (u)
        *u = uu;
    if (v)
        *v = vv;
    return uu >= 0.0f && vv >= 0.0f && uu + vv <= 1.0f;
}

} // namespace pelarn
