// Geometry on window pixel positions and on 3D points, for picking, region
// selection, the UV tools and the joint and skin code.
#pragma once
#include "core/screen_point.h"
#include "core/vector.h"

namespace pelarn {

// The window pixel of a projected position: each coordinate truncated toward zero and
// clamped to the int range, so a point far outside the window keeps its side and a
// conversion never overflows. False (and `out` untouched) when a coordinate is not
// finite: such a point lies nowhere in the window.
bool to_screen_point(float x, float y, screen_point& out);
// The same for a position known to be finite; a non-finite one gives (0, 0).
screen_point to_screen_point(float x, float y);

// True when the segments p1–p2 and q1–q2 cross (ends included); then `crossing` is
// the crossing point (truncated toward zero) and `t` its parameter along p1–p2.
// Parallel segments, collinear ones included, never cross.
bool intersect_segments_2d(const screen_point& p1, const screen_point& p2, const screen_point& q1,
                           const screen_point& q2, screen_point& crossing, float& t);

float distance_2d(const screen_point& a, const screen_point& b);

// Distance from p to the segment s1–s2; `along` (when given) receives the distance
// from s1 of the segment point nearest to p.
float distance_to_segment_2d(const screen_point& s1, const screen_point& s2, const screen_point& p,
                             float* along = nullptr);

// Distance from p to the segment s1–s2; `along` (when given) receives the distance
// from s1 of the segment point nearest to p, except for a segment of equal ends, where
// it is left as it is.
float distance_to_segment(const vector& s1, const vector& s2, const vector& p, float* along = nullptr);

// True when p lies at most `range` pixels from q, the border included. In doubles:
// the squares of far (clamped) window points do not fit 64 bits.
bool is_within_distance_2d(const screen_point& p, const screen_point& q, int range);

// True when p lies at most `range` pixels from the segment s1–s2; `fraction` (when
// given) receives how far along the segment, from 0 at s1 to 1 at s2, the point
// nearest to p lies. A segment whose ends share a pixel has no direction on screen
// and is never hit.
bool is_near_segment_2d(const screen_point& s1, const screen_point& s2, const screen_point& p, int range,
                        float* fraction = nullptr);

// True when p lies in the triangle a, b, c, its border included. u and v (when given)
// receive p's coordinates in p − a = u (b − a) + v (c − a); a degenerate triangle
// gives false and leaves them as they are.
bool is_in_triangle_2d(const screen_point& a, const screen_point& b, const screen_point& c,
                       const screen_point& p, float* u = nullptr, float* v = nullptr);

} // namespace pelarn
