/*
 * Emits unit shapes as primitives into a drawing pass, multiplying each point by the caller's
 * matrix on the way. The round shapes turn an index into an angle through angle_of and take their
 * points from its sine and cosine; the solid ones also send a normal ahead of the vertices it
 * applies to. Division counts are checked before the first begin, so a refused count leaves no
 * primitive open. The functions keep no state between calls, apart from constant tables of corners
 * and rim points.
 */
#include "models/view/drawing_util.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/model_view_drawing.h"
#include "util/error.h"

namespace pelarn {

namespace drawing_util_detail {

constexpr double two_pi = 6.283185307179586;
constexpr int ray_count = 8;
constexpr float ray_inner_radius = 1.25f;
constexpr float ray_outer_radius = 1.5f;

void check_divisions(int divisions)
{
    // Later code relies on at least one point: with 0, draw_cone would read rim[0] of an empty
    // vector, and a negative count would become a huge vector size.
    if (divisions <= 0) PELARN_THROW(std::invalid_argument, "invalid division");
}

float angle_of(int i, int n)
{
    // Multiplying first keeps the division in double; i / n on its own would be an integer
    // division and give 0 for every i below n.
    return static_cast<float>(two_pi * i / n);
}

// The normal through the matrix's linear part; a zero result stays as it is.
vector normal_through(const matrix& m, const vector& n)
{
    const vector t = m.linear_transform(n);
    const float length = t.length();
    // A matrix that flattens an axis can turn a normal into zero, and dividing by that length
    // would give NaN.
    return length == 0.0f ? t : t / length;
}

void put_normal(model_view_drawing& d, const matrix& m, const vector& n)
{
    d.normal(normal_through(m, n));
}

// A loop of `divisions` points p(a) for a = θ(0, n) .. θ(n-1, n), each through m.
template <class Point>
void draw_loop(model_view_drawing& d, const matrix& m, int divisions, Point point)
{
    d.begin(model_view_drawing::line_loop);
    for (int i = 0; i < divisions; ++i) d.vertex(m * point(angle_of(i, divisions)));
    d.end();
}

void put_segment(model_view_drawing& d, const matrix& m, const vector& a, const vector& b)
{
    d.vertex(m * a);
    d.vertex(m * b);
}

// Angle 0 lies on +z and a quarter turn on +x, so rising angles run counterclockwise seen from +y.
// The cone's winding depends on this.
vector rim_point(float a)
{
    return vector(std::sin(a), 0.0f, std::cos(a));
}

} // namespace drawing_util_detail

void draw_box(model_view_drawing& d, const matrix& m)
{
    using drawing_util_detail::put_normal;
    struct box_face {
        vector normal;
        vector corners[4];
    };
    // Each face lists its corners counterclockwise seen from outside, in agreement with its
    // normal. Keep that order when editing, or the face turns its back outward.
    static const box_face faces[] = {
        {vector(0, 1, 0), {vector(-1, 1, -1), vector(-1, 1, 1), vector(1, 1, 1), vector(1, 1, -1)}},
        {vector(0, -1, 0), {vector(1, -1, -1), vector(1, -1, 1), vector(-1, -1, 1), vector(-1, -1, -1)}},
        {vector(-1, 0, 0), {vector(-1, 1, -1), vector(-1, -1, -1), vector(-1, -1, 1), vector(-1, 1, 1)}},
        {vector(0, 0, 1), {vector(-1, 1, 1), vector(-1, -1, 1), vector(1, -1, 1), vector(1, 1, 1)}},
        {vector(1, 0, 0), {vector(1, 1, 1), vector(1, -1, 1), vector(1, -1, -1), vector(1, 1, -1)}},
        {vector(0, 0, -1), {vector(1, 1, -1), vector(1, -1, -1), vector(-1, -1, -1), vector(-1, 1, -1)}},
    };
    d.begin(model_view_drawing::quads);
    for (const box_face& f : faces) {
        put_normal(d, m, f.normal);
        for (const vector& c : f.corners) d.vertex(m * c);
    }
    d.end();
}

void draw_cone(model_view_drawing& d, const matrix& m, int divisions)
{
    using namespace drawing_util_detail;
    check_divisions(divisions);
    std::vector<vector> rim(static_cast<std::size_t>(divisions));
    for (int i = 0; i < divisions; ++i) rim[i] = rim_point(angle_of(i, divisions));
    const vector apex(0.0f, 1.0f, 0.0f);
    d.begin(model_view_drawing::triangle_fan);
    put_normal(d, m, apex);
    d.vertex(m * apex);
    // The side normals are horizontal: the rim point itself.
    for (const vector& r : rim) {
        put_normal(d, m, r);
        d.vertex(m * r);
    }
    // A fan does not close itself, so the first rim point is sent again. With 8 divisions that
    // makes 10 vertices and 8 side triangles.
    put_normal(d, m, rim[0]);
    d.vertex(m * rim[0]);
    d.end();
    d.begin(model_view_drawing::polygon);
    put_normal(d, m, vector(0.0f, -1.0f, 0.0f));
    // The rim is walked backwards so that the base winds counterclockwise seen from below,
    // matching its downward normal.
    for (int i = divisions - 1; i >= 0; --i) d.vertex(m * rim[i]);
    d.end();
}

void draw_sphere(model_view_drawing& d, const matrix& m, int divisions)
{
    using namespace drawing_util_detail;
    check_divisions(divisions);
    const int n = divisions;
    // The extra entry lets grid_point(i + 1, j) read row n in the last pass without wrapping.
    std::vector<float> c(n + 1), s(n + 1);
    for (int k = 0; k <= n; ++k) {
        const float a = angle_of(k, n);
        c[k] = std::cos(a);
        s[k] = std::sin(a);
    }
    // Rows and columns step by the same 2π/n, so the rows go once around the whole
    // circle and cover every point of the sphere twice; the quads are closed either way.
    auto grid_point = [&](int i, int j) { return vector(s[i] * s[j], c[i], s[i] * c[j]); };
    d.begin(model_view_drawing::quads);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The last column wraps to column 0, so both sides of the seam use identical
            // coordinates. With n = 8, j = 7 gives 0.
            const int next = (j + 1) % n;
            for (const vector& p : {grid_point(i, j), grid_point(i + 1, j), grid_point(i + 1, next),
                                    grid_point(i, next)}) {
                // A point of the unit sphere is also its own outward normal.
                put_normal(d, m, p);
                d.vertex(m * p);
            }
        }
    }
    d.end();
}

void draw_wire_cylinder(model_view_drawing& d, const matrix& m, int divisions)
{
    using namespace drawing_util_detail;
    check_divisions(divisions);
    for (const float y : {-1.0f, 1.0f})
        draw_loop(d, m, divisions, [y](float a) { return vector(std::sin(a), y, std::cos(a)); });
    d.begin(model_view_drawing::lines);
    // The sides stand at fixed quarter turns whatever the division count. They meet corners of the
    // end circles when the count is a multiple of 4; with 6, the circle has points at 60 and 120
    // degrees but none at 90.
    for (int k = 0; k < 4; ++k) {
        const float b = angle_of(k, 4);
        put_segment(d, m, vector(std::sin(b), 1.0f, std::cos(b)), vector(std::sin(b), -1.0f, std::cos(b)));
    }
    d.end();
}

void draw_light_bulb(model_view_drawing& d, const matrix& m, int divisions)
{
    using namespace drawing_util_detail;
    check_divisions(divisions);
    // The sines and cosines are worked out once and shared by the three loops, which differ just
    // in the axes they put them on.
    std::vector<float> c(divisions), s(divisions);
    for (int i = 0; i < divisions; ++i) {
        const float a = angle_of(i, divisions);
        c[i] = std::cos(a);
        s[i] = std::sin(a);
    }
    auto loop = [&](auto point) {
        d.begin(model_view_drawing::line_loop);
        for (int i = 0; i < divisions; ++i) d.vertex(m * point(c[i], s[i]));
        d.end();
    };
    loop([](float co, float si) { return vector(co, si, 0.0f); });
    loop([](float co, float si) { return vector(0.0f, co, si); });
    loop([](float co, float si) { return vector(si, 0.0f, co); });
}

void draw_circle(model_view_drawing& d, const matrix& m, int divisions)
{
    using namespace drawing_util_detail;
    check_divisions(divisions);
    draw_loop(d, m, divisions, rim_point);
    // Four fixed rim points whatever the count; with four divisions they are the
    // circle's own points.
    static const vector rim[] = {vector(0, 0, 1), vector(1, 0, 0), vector(0, 0, -1), vector(-1, 0, 0)};
    const vector centre, apex(0.0f, 1.0f, 0.0f);
    d.begin(model_view_drawing::lines);
    // Each rim point adds a spoke and an edge to the apex, 8 segments in all.
    for (const vector& q : rim) {
        put_segment(d, m, centre, q);
        put_segment(d, m, q, apex);
    }
    d.end();
}

void draw_light_rays(model_view_drawing& d, const matrix& m, int divisions)
{
    using namespace drawing_util_detail;
    // Comes first because it checks the count, and because it closes its own primitives before the
    // rays open theirs.
    draw_light_bulb(d, m, divisions);
    d.begin(model_view_drawing::lines);
    for (int k = 0; k < ray_count; ++k) {
        const float b = angle_of(k, ray_count);
        const vector dir(std::cos(b), std::sin(b), 0.0f);
        // For k = 2 the angle is a quarter turn, so the ray runs up the y axis from about (0,
        // 1.25, 0) to (0, 1.5, 0), clear of the unit circle.
        put_segment(d, m, dir * ray_inner_radius, dir * ray_outer_radius);
    }
    d.end();
}

} // namespace pelarn
