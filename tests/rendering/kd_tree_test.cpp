// The kd-tree and the ray tracer over it: every query answers exactly what a test of
// every triangle answers, on nasty meshes (degenerate, coplanar, overlapping, lying
// on split planes and on the box faces), for random and for coherent rays; and the
// tree's own rules (depth, split axis, leaves).
#include <array>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "materials/rendering_material.h"
#include "rendering/block_ray.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/triangles_kd_tree.h"

namespace pelarn::test {
namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int ray_scale_divisor = 50;
#else
constexpr int ray_scale_divisor = 1;
#endif

// A surface that is never cut away, or one cut away where b1 < 0.25.
class test_material : public rendering_material {
public:
    explicit test_material(bool trims) : trims_(trims) {}
    color_t<float> shade(ray_hit&, rendering_scene&) const override { return color_t<float>(); }
    bsdf* make_bsdf(const ray_hit&, rendering_scene&) const override { return nullptr; }
    bool is_trimmed(const ray_hit& hit) const override { return trims_ && hit.b1 < 0.25f; }
    bool may_trim() const override { return trims_; }

private:
    bool trims_;
};

const test_material opaque(false);
const test_material cutout(true);

// The corner arrays of the records the tests make; they only grow, by a few bytes a
// corner.
rendering_vertex_arrays& test_vertex_arrays()
{
    static rendering_vertex_arrays arrays;
    return arrays;
}

std::array<vector, 3> corners_of(const rendering_triangle& t)
{
    return {t.position(0), t.position(1), t.position(2)};
}

rendering_triangle make_triangle(const vector& a, const vector& b, const vector& c,
                                 const rendering_material* material = &opaque)
{
    const vector n = cross_product(b - a, c - a).get_normalized();
    const vector positions[3] = {a, b, c};
    const vector normals[3] = {n, n, n};
    const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
    return rendering_triangle::make(test_vertex_arrays(), positions, normals, uvs, material);
}

bounding_box box_of(const std::vector<rendering_triangle>& triangles)
{
    bounding_box b;
    b.min_x = b.min_y = b.min_z = FLT_MAX;
    b.max_x = b.max_y = b.max_z = -FLT_MAX;
    for (const auto& t : triangles) {
        for (const vector& p : corners_of(t)) {
            b.min_x = std::min(b.min_x, p.x);
            b.min_y = std::min(b.min_y, p.y);
            b.min_z = std::min(b.min_z, p.z);
            b.max_x = std::max(b.max_x, p.x);
            b.max_y = std::max(b.max_y, p.y);
            b.max_z = std::max(b.max_z, p.z);
        }
    }
    return b;
}

// Inside the cube [-4, 4]^3, whose splits fall on the dyadic planes 0, +-2, +-1, ...:
// triangles on the cube's faces, on split planes (several of them coplanar and
// overlapping, some duplicated exactly), degenerate ones, slivers crossing many
// cells, a coarse sphere and a cloud of small random triangles, some of them cut
// away by their material.
std::vector<rendering_triangle> nasty_mesh()
{
    std::vector<rendering_triangle> m;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-4.0f, 4.0f);
    std::uniform_real_distribution<float> offset(-0.6f, 0.6f);

    // The cube's faces, as two triangles each, facing inwards and outwards.
    for (int axis = 0; axis < 3; ++axis) {
        for (const float c : {-4.0f, 4.0f}) {
            auto at = [&](float u, float v) {
                vector p;
                p[axis] = c;
                p[(axis + 1) % 3] = u;
                p[(axis + 2) % 3] = v;
                return p;
            };
            m.push_back(make_triangle(at(-4, -4), at(4, -4), at(4, 4)));
            m.push_back(make_triangle(at(-4, -4), at(-4, 4), at(4, 4)));
        }
    }
    // Axis-aligned triangles on split planes; each one twice, the second a copy (the
    // same distance for every ray: the later record must win) or a coplanar overlap.
    const float planes[] = {0.0f, 2.0f, -2.0f, 1.0f, -1.0f, 3.0f, 0.5f};
    for (int axis = 0; axis < 3; ++axis) {
        for (const float c : planes) {
            auto at = [&](float u, float v) {
                vector p;
                p[axis] = c;
                p[(axis + 1) % 3] = u;
                p[(axis + 2) % 3] = v;
                return p;
            };
            const float u0 = std::floor(coord(rng));
            const float v0 = std::floor(coord(rng));
            m.push_back(make_triangle(at(u0, v0), at(u0 + 2, v0), at(u0, v0 + 2)));
            if (axis == 1)
                m.push_back(m.back());
            else
                m.push_back(make_triangle(at(u0 + 1, v0 - 1), at(u0 + 1, v0 + 2), at(u0 - 1, v0 + 1),
                                          axis == 2 ? &cutout : &opaque));
            // One more whose edge lies on another split plane.
            m.push_back(make_triangle(at(0, 0), at(u0, 0), at(0, v0)));
        }
    }
    // Pairs of surfaces a hair apart on either side of a split plane: which is nearer
    // is decided by rounding, and both sides of the split must be asked.
    for (int axis = 0; axis < 3; ++axis) {
        for (const float c : {0.0f, 2.0f, -1.0f}) {
            for (const float side : {-1.0f, 1.0f}) {
                const float at_c = side < 0 ? std::nextafter(c, -5.0f) : std::nextafter(c, 5.0f);
                auto at = [&](float u, float v) {
                    vector p;
                    p[axis] = at_c;
                    p[(axis + 1) % 3] = u;
                    p[(axis + 2) % 3] = v;
                    return p;
                };
                m.push_back(make_triangle(at(-3.5f, -3.5f), at(3.5f, -3.0f), at(-3.0f, 3.5f)));
            }
        }
    }
    // Degenerate: two equal corners, three collinear corners, one point.
    m.push_back(make_triangle(vector(1, 1, 1), vector(1, 1, 1), vector(2, 3, 1)));
    m.push_back(make_triangle(vector(-3, -3, -3), vector(0, 0, 0), vector(3, 3, 3)));
    m.push_back(make_triangle(vector(0, -2, 1), vector(0, 0, 1), vector(0, 2, 1)));
    m.push_back(make_triangle(vector(0.5f, 0.5f, 0.5f), vector(0.5f, 0.5f, 0.5f), vector(0.5f, 0.5f, 0.5f)));
    // Slivers from corner to corner.
    for (int i = 0; i < 8; ++i) {
        const vector a(coord(rng), coord(rng), coord(rng));
        const vector b(-a.x, -a.y, -a.z);
        m.push_back(make_triangle(a, b, b + vector(0.01f, 0.02f, 0.0f)));
    }
    // A coarse sphere (latitude-longitude), some bands cut away.
    const int rings = 6;
    const int segments = 10;
    const vector centre(0.3f, 0.1f, -0.2f);
    auto sphere_point = [&](int r, int s) {
        const float theta = 3.1415927f * static_cast<float>(r) / rings;
        const float phi = 2.0f * 3.1415927f * static_cast<float>(s) / segments;
        const vector unit(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        return centre + unit * 1.5f;
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const rendering_material* mat = r == 2 ? &cutout : &opaque;
            m.push_back(make_triangle(sphere_point(r, s), sphere_point(r + 1, s), sphere_point(r + 1, s + 1), mat));
            m.push_back(make_triangle(sphere_point(r, s), sphere_point(r + 1, s + 1), sphere_point(r, s + 1), mat));
        }
    }
    // Small random triangles.
    for (int i = 0; i < 90; ++i) {
        const vector a(coord(rng), coord(rng), coord(rng));
        m.push_back(make_triangle(a, a + vector(offset(rng), offset(rng), offset(rng)),
                                  a + vector(offset(rng), offset(rng), offset(rng)), i % 9 == 0 ? &cutout : &opaque));
    }
    return m;
}

struct reference_hit {
    std::int64_t index = -1;
    float distance = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

// The watertight triangle test written out for one triangle: the corners moved into
// the ray's frame (z the direction's longest axis, x and y after it, sheared so that
// the ray runs along z), an edge function per edge, retaken in double precision when
// one comes out 0; a hit when no two have opposite signs and not all are 0. A hit
// counts only beyond the bound of its distance's rounding error.
struct plain_hit {
    bool hit = false;
    float t = 0.0f;
    float error = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
};

plain_hit watertight_test(const rendering_triangle& tri, const vector& o, const vector& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    const int kz = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
    const int kx = (kz + 1) % 3;
    const int ky = (kx + 1) % 3;
    const float sx = d[kx] / d[kz];
    const float sy = d[ky] / d[kz];
    const float sz = 1.0f / d[kz];
    float x[3];
    float y[3];
    float z[3];
    for (int c = 0; c < 3; ++c) {
        const vector& p = tri.position(c);
        const float pz = p[kz] - o[kz];
        x[c] = (p[kx] - o[kx]) - sx * pz;
        y[c] = (p[ky] - o[ky]) - sy * pz;
        z[c] = sz * pz;
    }
    float u = x[2] * y[1] - y[2] * x[1];
    float v = x[0] * y[2] - y[0] * x[2];
    float w = x[1] * y[0] - y[1] * x[0];
    const auto inside = [](float e0, float e1, float e2) {
        return (e0 < 0.0f || e1 < 0.0f || e2 < 0.0f) != (e0 > 0.0f || e1 > 0.0f || e2 > 0.0f);
    };
    if (inside(u, v, w) && (u == 0.0f || v == 0.0f || w == 0.0f)) {
        u = static_cast<float>(double(x[2]) * y[1] - double(y[2]) * x[1]);
        v = static_cast<float>(double(x[0]) * y[2] - double(y[0]) * x[2]);
        w = static_cast<float>(double(x[1]) * y[0] - double(y[1]) * x[0]);
    }
    const float det = (u + v) + w;
    plain_hit h;
    if (!inside(u, v, w) || !std::isfinite(det))
        return h;
    const float inv = 1.0f / det;
    h.hit = true;
    h.t = ((u * z[0] + v * z[1]) + w * z[2]) * inv;
    h.b1 = v * inv;
    h.b2 = w * inv;
    const auto largest = [](float a, float b, float c) {
        return std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    };
    h.error = block_ray::distance_error(largest(x[0], x[1], x[2]), largest(y[0], y[1], y[2]),
                                        largest(z[0], z[1], z[2]), std::fabs(inv),
                                        block_ray::shear_rounding * std::fabs(d[kx]),
                                        block_ray::shear_rounding * std::fabs(d[ky]));
    return h;
}

// Every triangle, in record order, with the side test, the watertight test and the
// distance rules written out plainly.
reference_hit brute_force(const std::vector<rendering_triangle>& triangles, const vector& o, const vector& d,
                          int sides, float bound)
{
    reference_hit best;
    float best_t = bound;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const rendering_triangle& tri = triangles[i];
        if (sides != 3) {
            const int side = dot_product(tri.face_normal(), d) <= 0.0f ? 1 : 2;
            if ((sides & side) == 0)
                continue;
        }
        const plain_hit h = watertight_test(tri, o, d);
        if (!h.hit)
            continue;
        const float t = h.t;
        const float b1 = h.b1;
        const float b2 = h.b2;
        if (!(t > h.error && t <= best_t))
            continue;
        ray_hit candidate;
        candidate.b1 = b1;
        candidate.b2 = b2;
        if (tri.material->is_trimmed(candidate))
            continue;
        best_t = t;
        best = reference_hit{static_cast<std::int64_t>(i), t, b1, b2};
    }
    return best;
}

struct query {
    vector origin;
    vector direction;
    int sides = 3;
    float bound = ray_hit::no_distance;
};

vector random_direction(std::mt19937& rng)
{
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (;;) {
        const vector d(n(rng), n(rng), n(rng));
        if (d.length2() > 1e-6f)
            return d.get_normalized();
    }
}

// Origins in and around the cube; one ray in ten snapped to the dyadic planes, one in
// ten along an axis, some bounded, every side mask.
std::vector<query> random_queries(int count, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<query> qs(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        query& q = qs[static_cast<std::size_t>(i)];
        q.origin = vector(coord(rng), coord(rng), coord(rng));
        if (pick(rng) == 0)
            q.origin = vector(std::round(q.origin.x * 2) / 2, std::round(q.origin.y), std::round(q.origin.z * 4) / 4);
        q.direction = random_direction(rng);
        if (pick(rng) == 0) {
            const int axis = pick(rng) % 3;
            q.direction = vector();
            q.direction[axis] = pick(rng) < 5 ? 1.0f : -1.0f;
        }
        q.sides = 1 + i % 3;
        if (pick(rng) == 0)
            q.bound = 1.0f + static_cast<float>(pick(rng));
    }
    return qs;
}

// Two pinhole cameras of `count` / 2 rays each: one looking down an axis from a point
// on two split planes, one from a skew corner.
std::vector<query> coherent_queries(int count)
{
    std::vector<query> qs;
    const int side = static_cast<int>(std::sqrt(static_cast<double>(count / 2)));
    const vector eyes[2] = {vector(0.0f, 0.0f, 9.0f), vector(6.5f, 5.25f, 7.75f)};
    for (int c = 0; c < 2; ++c) {
        const vector forward = (vector() - eyes[c]).get_normalized();
        const vector right = cross_product(forward, vector(0, 1, 0)).get_normalized();
        const vector up = cross_product(right, forward);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const float fx = (static_cast<float>(x) - side * 0.5f) / side;
                const float fy = (static_cast<float>(y) - side * 0.5f) / side;
                query q;
                q.origin = eyes[c];
                q.direction = (forward + right * fx + up * fy).get_normalized();
                q.sides = c == 0 ? ray_tracer::front_faces : ray_tracer::both_faces;
                qs.push_back(q);
            }
        }
    }
    return qs;
}

struct box_bounds {
    float lo[3];
    float hi[3];
};

box_bounds triangle_box(const rendering_triangle& t)
{
    box_bounds b;
    for (int a = 0; a < 3; ++a) {
        b.lo[a] = std::min({t.position(0)[a], t.position(1)[a], t.position(2)[a]});
        b.hi[a] = std::max({t.position(0)[a], t.position(1)[a], t.position(2)[a]});
    }
    return b;
}

// A triangle whose box has at least eight times its area in half its surface.
bool thin(const rendering_triangle& t)
{
    const box_bounds b = triangle_box(t);
    const float dx = b.hi[0] - b.lo[0];
    const float dy = b.hi[1] - b.lo[1];
    const float dz = b.hi[2] - b.lo[2];
    const float area = 0.5f * cross_product(t.position(1) - t.position(0), t.position(2) - t.position(0)).length();
    return dx * dy + dy * dz + dz * dx >= 8.0f * area;
}

// What a walk from the root finds: every leaf's record indices and box, and the
// deepest node level. Checks on the way that each box holds the boxes below it, that
// an unused slot's box is empty, that a leaf's padding lanes are blank, and that each
// triangle's may-trim flag is its material's answer; and after it, that a triangle
// listed once lies in its leaf's box, and that one listed several times (in pieces)
// has each listing's box meet its own and every point of it (corners, points along
// the edges and inside) in one of those boxes, give or take a rounding.
struct tree_walk {
    std::vector<std::vector<std::uint32_t>> leaves;
    std::vector<box_bounds> leaf_boxes;
    int deepest = 0;
    int box_faults = 0;
    int padding_faults = 0;
    int flag_faults = 0;

    explicit tree_walk(const triangles_kd_tree& tree)
    {
        if (tree.empty())
            return;
        visit(tree, 0, 0);
        check_listings(tree);
    }

    void check_listings(const triangles_kd_tree& tree)
    {
        std::vector<std::vector<std::size_t>> where(tree.triangle_count());
        for (std::size_t l = 0; l < leaves.size(); ++l) {
            for (const std::uint32_t r : leaves[l])
                where[r].push_back(l);
        }
        for (std::size_t r = 0; r < where.size(); ++r) {
            const rendering_triangle& t = tree.triangle(static_cast<std::uint32_t>(r));
            if (where[r].empty() || !finite_triangle(t))
                continue;
            const box_bounds whole = triangle_box(t);
            const auto holds = [](const box_bounds& b, const vector& p, float tolerance) {
                for (int a = 0; a < 3; ++a) {
                    const float slack = tolerance * std::max(1.0f, std::fabs(p[a]));
                    if (!(b.lo[a] - slack <= p[a] && p[a] <= b.hi[a] + slack))
                        return false;
                }
                return true;
            };
            if (where[r].size() == 1) {
                for (const vector& p : corners_of(t))
                    box_faults += holds(leaf_boxes[where[r][0]], p, 0.0f) ? 0 : 1;
                continue;
            }
            for (const std::size_t l : where[r]) {
                for (int a = 0; a < 3; ++a)
                    box_faults += leaf_boxes[l].lo[a] <= whole.hi[a] && whole.lo[a] <= leaf_boxes[l].hi[a] ? 0 : 1;
            }
            for (int i = 0; i <= 8; ++i) {
                for (int j = 0; i + j <= 8; ++j) {
                    const float b1 = static_cast<float>(i) / 8.0f;
                    const float b2 = static_cast<float>(j) / 8.0f;
                    const vector p = t.position(0) * (1.0f - b1 - b2) + t.position(1) * b1 + t.position(2) * b2;
                    bool held = false;
                    for (const std::size_t l : where[r])
                        held = held || holds(leaf_boxes[l], p, 1e-5f);
                    box_faults += held ? 0 : 1;
                }
            }
        }
    }

    static bool finite_triangle(const rendering_triangle& t)
    {
        for (const vector& p : corners_of(t)) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        }
        return true;
    }

    void visit(const triangles_kd_tree& tree, std::uint32_t index, int level)
    {
        deepest = std::max(deepest, level);
        const triangles_kd_tree::node& n = tree.nodes()[index];
        for (int k = 0; k < triangles_kd_tree::width; ++k) {
            const auto inside = [&](float lo, float hi, int axis) {
                return n.lo(k, axis) <= lo && hi <= n.hi(k, axis);
            };
            if (n.is_leaf(k)) {
                if (n.count[k] == 0) {
                    box_faults += n.lo(k, 0) <= n.hi(k, 0) ? 1 : 0;
                    continue;
                }
                const std::uint32_t first = n.first_block(k);
                std::vector<std::uint32_t> records;
                for (std::uint32_t i = 0; i < n.count[k]; ++i)
                    records.push_back(tree.leaf_record(first, i));
                leaves.push_back(records);
                box_bounds b;
                for (int a = 0; a < 3; ++a) {
                    b.lo[a] = n.lo(k, a);
                    b.hi[a] = n.hi(k, a);
                }
                leaf_boxes.push_back(b);
                for (std::uint32_t i = n.count[k]; i % 4 != 0; ++i)
                    padding_faults += tree.leaf_word(first, i) != 0 ? 1 : 0;
                for (std::uint32_t i = 0; i < n.count[k]; ++i) {
                    const rendering_triangle& t = tree.triangle(records[i]);
                    // The flag asked of the material at the build.
                    const bool flagged = (tree.leaf_word(first, i) & triangles_kd_tree::may_trim_bit) != 0;
                    flag_faults += flagged != t.material->may_trim() ? 1 : 0;
                }
                continue;
            }
            const triangles_kd_tree::node& c = tree.nodes()[n.child[k]];
            for (int j = 0; j < triangles_kd_tree::width; ++j) {
                if (c.is_leaf(j) && c.count[j] == 0)
                    continue;
                for (int a = 0; a < 3; ++a)
                    box_faults += inside(c.lo(j, a), c.hi(j, a), a) ? 0 : 1;
            }
            visit(tree, n.child[k], level + 1);
        }
    }

    // Records listed other than once, out of `records`: a record may be left out only
    // when a later record is its exact copy (corners and face normal bit for bit, no
    // cutting away), and that later one is listed; and listed more than once only
    // when it is thin, in pieces.
    int listing_faults(const std::vector<rendering_triangle>& records) const
    {
        const std::vector<int> times = listings(records.size());
        // The corners and face normal as bytes.
        const auto key = [](const rendering_triangle& t) {
            const std::array<vector, 3> corners = corners_of(t);
            std::string k(reinterpret_cast<const char*>(corners.data()), sizeof corners);
            const vector normal = t.face_normal();
            k.append(reinterpret_cast<const char*>(&normal), sizeof normal);
            return k;
        };
        // Keys of listed records that may not be cut away, met walking from the last.
        std::set<std::string> listed_later;
        int faults = 0;
        for (std::size_t i = records.size(); i-- > 0;) {
            const rendering_triangle& t = records[i];
            if (times[i] == 0 && (t.material->may_trim() || listed_later.count(key(t)) == 0))
                ++faults;
            else if (times[i] > 1 && !thin(t))
                ++faults;
            if (times[i] == 1 && !t.material->may_trim())
                listed_later.insert(key(t));
        }
        return faults;
    }

    // How many leaves list each record.
    std::vector<int> listings(std::size_t records) const
    {
        std::vector<int> times(records, 0);
        for (const auto& leaf : leaves) {
            for (const std::uint32_t i : leaf)
                ++times[i];
        }
        return times;
    }
};

using simd_path = triangles_kd_tree::simd_path;

std::string path_name(simd_path p) { return p == simd_path::four_lanes ? "four_lanes" : "eight_lanes"; }

// Runs on each query path, four lanes and eight (where the processor has them).
class kd_tree_test : public ::testing::TestWithParam<simd_path> {
protected:
    void SetUp() override
    {
        if (GetParam() == simd_path::eight_lanes && triangles_kd_tree::widest_path() != simd_path::eight_lanes)
            GTEST_SKIP() << "this processor has no eight-lane path";
        tree_.limit_path(GetParam());
    }

    void build(std::vector<rendering_triangle> triangles, int leaf_size = 4, int depth = 0)
    {
        triangles_ = std::move(triangles);
        tree_.build(triangles_, box_of(triangles_), leaf_size, depth);
        ASSERT_EQ(tree_.path(), GetParam());
    }

    // Runs the queries on several threads, each with its own scene and tracer over
    // the one tree, and counts those whose answer differs from the brute force.
    int mismatches(const std::vector<query>& qs, int& hits)
    {
        const int threads = 4;
        std::vector<int> bad(threads, 0);
        std::vector<int> found(threads, 0);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                rendering_scene scene(1u, t);
                ray_tracer tracer(tree_);
                for (std::size_t i = static_cast<std::size_t>(t); i < qs.size(); i += threads) {
                    const query& q = qs[i];
                    const reference_hit ref = brute_force(triangles_, q.origin, q.direction, q.sides, q.bound);
                    ray_hit hit;
                    hit.distance = q.bound;
                    const bool got = tracer.intersect(hit, q.origin, q.direction, q.sides, scene);
                    const bool same = got == (ref.index >= 0) &&
                                      (!got || (hit.triangle == &triangles_[static_cast<std::size_t>(ref.index)] &&
                                                hit.distance == ref.distance && hit.b1 == ref.b1 && hit.b2 == ref.b2));
                    if (!same)
                        ++bad[static_cast<std::size_t>(t)];
                    if (got)
                        ++found[static_cast<std::size_t>(t)];
                }
            });
        }
        for (auto& th : pool)
            th.join();
        int total = 0;
        hits = 0;
        for (int t = 0; t < threads; ++t) {
            total += bad[static_cast<std::size_t>(t)];
            hits += found[static_cast<std::size_t>(t)];
        }
        return total;
    }

    std::vector<rendering_triangle> triangles_;
    triangles_kd_tree tree_;
    rendering_scene scene_{1u};
};

TEST_P(kd_tree_test, random_rays_find_what_testing_every_triangle_finds)
{
    build(nasty_mesh());
    // Enough leaves that the comparison exercises the traversal.
    ASSERT_GT(tree_walk(tree_).leaves.size(), 60u);
    const auto qs = random_queries(1000000 / ray_scale_divisor, 11);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
    // The queries must mostly meet something, or the comparison proves little.
    EXPECT_GT(hits, static_cast<int>(qs.size()) * 2 / 5);
}

TEST_P(kd_tree_test, coherent_rays_find_what_testing_every_triangle_finds)
{
    build(nasty_mesh());
    const auto qs = coherent_queries(1000000 / ray_scale_divisor);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
    EXPECT_GT(hits, static_cast<int>(qs.size()) / 2);
}

TEST_P(kd_tree_test, a_deep_tree_of_single_triangle_leaves_answers_alike)
{
    build(nasty_mesh(), 1, 20);
    const auto qs = random_queries(200000 / ray_scale_divisor, 12);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
}

TEST_P(kd_tree_test, visibility_queries_agree_with_the_nearest_hit)
{
    build(nasty_mesh());
    ray_tracer tracer(tree_);
    const auto qs = random_queries(100000 / ray_scale_divisor, 13);
    int occluded_mismatch = 0;
    int visible_mismatch = 0;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        const query& q = qs[i];
        const reference_hit ref = brute_force(triangles_, q.origin, q.direction, q.sides, ray_hit::no_distance);
        if (tracer.is_occluded(q.origin, q.direction, q.sides, scene_) != (ref.index >= 0))
            ++occluded_mismatch;
        const float length = 0.25f + static_cast<float>(i % 32) * 0.5f;
        const vector to = q.origin + q.direction * length;
        // A surface within the tolerance's share of the target's coordinates and
        // distance counts as the target's own.
        const float gap =
            ray_tracer::visibility_tolerance * (std::max({std::fabs(to.x), std::fabs(to.y), std::fabs(to.z)}) + length);
        const bool visible = ref.index < 0 || length <= ref.distance || std::fabs(ref.distance - length) < gap;
        if (tracer.is_visible(q.origin, to, q.sides, scene_) != visible)
            ++visible_mismatch;
    }
    EXPECT_EQ(occluded_mismatch, 0);
    EXPECT_EQ(visible_mismatch, 0);
}

// Leaves of more than one block: the renderer's leaf size, larger ones, and a shallow
// depth limit that leaves dozens of triangles in a leaf (an odd number of blocks, a
// last block partly used).
TEST_P(kd_tree_test, leaves_of_several_blocks_answer_alike)
{
    const struct {
        int leaf_size;
        int depth;
    } shapes[] = {{8, 0}, {13, 0}, {8, 3}};
    for (const auto& shape : shapes) {
        build(nasty_mesh(), shape.leaf_size, shape.depth);
        std::size_t largest = 0;
        for (const auto& leaf : tree_walk(tree_).leaves)
            largest = std::max(largest, leaf.size());
        EXPECT_GT(largest, 4u) << "leaf size " << shape.leaf_size << " depth " << shape.depth;
        const auto qs = random_queries(200000 / ray_scale_divisor, 17);
        int hits = 0;
        EXPECT_EQ(mismatches(qs, hits), 0) << "leaf size " << shape.leaf_size << " depth " << shape.depth;
        EXPECT_GT(hits, static_cast<int>(qs.size()) * 2 / 5);
    }
}

// Piles of one triangle repeated many times over, which no plane separates: the
// tree keeps one triangle per distinct copy that cannot be cut away (so a ray tests a
// handful, not the pile), and every query still finds what testing every record finds:
// the latest copy, with its own material and texture coordinates.
struct pile_case {
    const char* name;
    std::size_t count;
    // The i-th record of the pile.
    rendering_triangle (*copy)(std::size_t i);
    std::size_t references;
};

const vector pile_a(-1.0f, -1.0f, 0.0f);
const vector pile_b(1.0f, -1.0f, 0.0f);
const vector pile_c(0.0f, 1.0f, 0.0f);
const test_material other_opaque(false);

rendering_triangle pile_record(const vector& a, const vector& b, const vector& c, const rendering_material* m,
                               float u)
{
    const vector n = cross_product(b - a, c - a).get_normalized();
    const vector positions[3] = {a, b, c};
    const vector normals[3] = {n, n, n};
    const uv uvs[3] = {uv(u, 0), uv(1 + u, 0), uv(u, 1)};
    return rendering_triangle::make(test_vertex_arrays(), positions, normals, uvs, m);
}

const pile_case pile_cases[] = {
    {"one_triangle", 100000, [](std::size_t) { return make_triangle(pile_a, pile_b, pile_c); }, 1},
    {"materials_and_uvs_differ", 100000,
     [](std::size_t i) {
         return pile_record(pile_a, pile_b, pile_c, i % 2 == 0 ? &opaque : &other_opaque, static_cast<float>(i));
     },
     1},
    {"both_windings", 100000,
     [](std::size_t i) {
         return i % 2 == 0 ? make_triangle(pile_a, pile_b, pile_c) : make_triangle(pile_b, pile_a, pile_c);
     },
     2},
    {"every_tenth_cut_away", 20000,
     [](std::size_t i) { return make_triangle(pile_a, pile_b, pile_c, i % 10 == 3 ? &cutout : &opaque); }, 2001},
};

TEST_P(kd_tree_test, a_pile_of_copies_keeps_one_of_each_and_answers_alike)
{
    for (const pile_case& c : pile_cases) {
        std::vector<rendering_triangle> m;
        m.reserve(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            m.push_back(c.copy(i));
        build(std::move(m));
        EXPECT_EQ(tree_.reference_count(), c.references) << c.name;
        EXPECT_EQ(tree_walk(tree_).listing_faults(triangles_), 0) << c.name;
        // Rays down and up through the pile and beside it, on every side mask.
        std::vector<query> qs;
        for (int i = 0; i < 60; ++i) {
            query q;
            const float x = -1.2f + 0.04f * static_cast<float>(i);
            const float y = -1.1f + 0.035f * static_cast<float>(i);
            q.origin = vector(x, y, i % 2 == 0 ? 3.0f : -3.0f);
            q.direction = vector(0.01f * static_cast<float>(i % 5), -0.02f, i % 2 == 0 ? -1.0f : 1.0f);
            q.sides = 1 + i % 3;
            qs.push_back(q);
        }
        int hits = 0;
        EXPECT_EQ(mismatches(qs, hits), 0) << c.name;
        EXPECT_GT(hits, 10) << c.name;
    }
}

// Fans of long thin triangles round one shared corner, as a disc or a cone modelled
// from one centre vertex makes them: every triangle's box reaches the centre, so no
// plane between boxes separates them there.
struct fan_case {
    const char* name;
    vector hub;
    // The rim: hub + u cos a + v sin a for a in [0, sweep], `count` steps.
    vector u;
    vector v;
    float sweep;
    int count;
};

// Every seventh triangle is cut away where b1 < 0.25, when `cut_away` is set.
std::vector<rendering_triangle> fan_mesh(const fan_case& c, bool cut_away)
{
    const auto rim = [&](int i) {
        const float a = c.sweep * static_cast<float>(i) / static_cast<float>(c.count);
        return c.hub + c.u * std::cos(a) + c.v * std::sin(a);
    };
    std::vector<rendering_triangle> m;
    for (int i = 0; i < c.count; ++i)
        m.push_back(make_triangle(c.hub, rim(i), rim(i + 1), cut_away && i % 7 == 3 ? &cutout : &opaque));
    return m;
}

const float full_turn = 6.2831853f;

const fan_case fan_cases[] = {
    // Centred in its box: the middle planes of the box pass through the hub.
    {"disc_with_its_hub_on_the_middle_planes", vector(0, 0, 0), vector(3.5f, 0, 0), vector(0, 3.5f, 0), full_turn,
     2000},
    // The hub on the box's face, the rim tilted out of every axis plane.
    {"half_disc_with_its_hub_on_a_box_face", vector(0.25f, -3, 0.5f), vector(3, 0.2f, 0.4f),
     vector(-0.3f, 3, 1.5f), 3.1415927f, 1500},
    // A cone: the hub is its tip, off the rim's plane.
    {"cone", vector(0.5f, 0.25f, 3), vector(3, 0, 0), vector(0, 3, 0), full_turn, 1500},
    // Far from the origin, where a cut piece's corners round by more than the slack
    // that the boxes near a ray are given there.
    {"tilted_disc_far_from_the_origin", vector(1e5f, -2e5f, 1.5e5f), vector(300, 20, 40), vector(-30, 300, 150),
     full_turn, 2000},
    // Farther still, where the floats lie up to a unit apart.
    {"tilted_disc_at_1e7", vector(6e6f, -8e6f, 1e7f), vector(3000, 200, 400), vector(-300, 3000, 1500), full_turn,
     2000},
};

// Rays from a camera off the fan's plane across its whole box, and with `at_hub`
// one in four aimed at the hub's surroundings, where the triangles are thinnest.
std::vector<query> fan_queries(const fan_case& c, int side, bool at_hub)
{
    std::vector<query> qs;
    const vector normal = cross_product(c.u, c.v).get_normalized();
    const vector eye = c.hub + normal * 9.0f + c.u * 0.3f + c.v * 0.2f;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> near(-0.05f, 0.05f);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float fx = 2.2f * (static_cast<float>(x) + 0.5f) / static_cast<float>(side) - 1.1f;
            const float fy = 2.2f * (static_cast<float>(y) + 0.5f) / static_cast<float>(side) - 1.1f;
            query q;
            q.origin = eye;
            const vector target = at_hub && (x + y) % 4 == 0 ? c.hub + vector(near(rng), near(rng), near(rng))
                                                   : c.hub + c.u * fx + c.v * fy;
            q.direction = (target - eye).get_normalized();
            q.sides = 1 + (x + y) % 3;
            qs.push_back(q);
        }
    }
    return qs;
}

TEST_P(kd_tree_test, fans_round_one_corner_answer_alike)
{
    ray_tracer tracer(tree_);
    for (const fan_case& c : fan_cases) {
        build(fan_mesh(c, true), 8, 0);
        const auto qs = fan_queries(c, 36, true);
        int hits = 0;
        EXPECT_EQ(mismatches(qs, hits), 0) << c.name;
        EXPECT_GT(hits, static_cast<int>(qs.size()) / 5) << c.name;
        int occlusion_mismatch = 0;
        for (const query& q : qs) {
            const reference_hit ref = brute_force(triangles_, q.origin, q.direction, q.sides, ray_hit::no_distance);
            occlusion_mismatch += tracer.is_occluded(q.origin, q.direction, q.sides, scene_) != (ref.index >= 0);
        }
        EXPECT_EQ(occlusion_mismatch, 0) << c.name;
    }
}

// Rays where a cut triangle's edges leave the boxes of the leaves that list it, one in
// `every` thin triangles: a sixteenth of a rounding of the corners' coordinates beyond
// a face of the box that an edge crosses, on along the edge and a quarter of that
// inside the triangle, aimed in double precision from `eye_distance` off either side.
// In a tree of one listing a leaf, that is just past the edge of a piece, on the part
// of the triangle that only the next piece's box may hold.
std::vector<query> queries_where_edges_leave_boxes(const triangles_kd_tree& tree,
                                                   const std::vector<rendering_triangle>& m, std::uint32_t every,
                                                   double eye_distance)
{
    std::vector<query> qs;
    const tree_walk walk(tree);
    for (std::size_t l = 0; l < walk.leaves.size(); ++l) {
        const box_bounds& box = walk.leaf_boxes[l];
        for (const std::uint32_t r : walk.leaves[l]) {
            const rendering_triangle& t = m[r];
            if (r % every != 0 || !thin(t))
                continue;
            const vector normal = t.face_normal();
            for (int a = 0; a < 3; ++a) {
                const double rounding =
                    0x1p-23 * std::max({std::fabs(t.position(0)[a]), std::fabs(t.position(1)[a]),
                                        std::fabs(t.position(2)[a])});
                for (int side = 0; side < 2; ++side) {
                    const double face = side == 0 ? box.lo[a] : box.hi[a];
                    const double outward = side == 0 ? -1.0 : 1.0;
                    for (int e = 0; e < 3; ++e) {
                        const vector& p = t.position(e);
                        const vector& q = t.position((e + 1) % 3);
                        const vector& opposite = t.position((e + 2) % 3);
                        if (!((p[a] - face) * (q[a] - face) < 0.0))
                            continue;
                        const double s = (face - p[a] + outward * rounding / 16.0) / (double(q[a]) - p[a]);
                        double target[3];
                        double inward[3];
                        for (int k = 0; k < 3; ++k) {
                            target[k] = p[k] + (double(q[k]) - p[k]) * s;
                            inward[k] = opposite[k] - target[k];
                        }
                        const double reach =
                            std::sqrt(inward[0] * inward[0] + inward[1] * inward[1] + inward[2] * inward[2]);
                        const double side_of_eye = qs.size() % 2 == 0 ? eye_distance : -eye_distance;
                        query qq;
                        for (int k = 0; k < 3; ++k) {
                            target[k] += inward[k] * (rounding / 64.0 / reach);
                            qq.origin[k] = static_cast<float>(target[k] + normal[k] * side_of_eye);
                        }
                        for (int k = 0; k < 3; ++k)
                            qq.direction[k] = static_cast<float>(target[k] - qq.origin[k]);
                        qs.push_back(qq);
                    }
                }
            }
        }
    }
    return qs;
}

// Where the pieces of a cut triangle meet, the triangle is met as testing every
// triangle meets it. The boxes of the pieces come from points on the edges rounded
// where they cross a cut, so each must reach past its part of the triangle by more
// than that rounding: the walk's slack covers only the rounding of its own box test,
// nothing across an axis the ray runs nearly square to (a ray straight onto a flat
// disc), and far from the origin less than the rounding of the corners even from a
// slanting ray. A tree of one listing a leaf, so that each leaf's box is a piece's.
TEST_P(kd_tree_test, fans_are_met_where_their_edges_leave_the_box_of_each_piece)
{
    for (const fan_case& c : fan_cases) {
        build(fan_mesh(c, true), 1, 0);
        // Cut, or the rays meet no place where pieces meet.
        ASSERT_GT(tree_.reference_count(), 4 * triangles_.size()) << c.name;
        const auto qs = queries_where_edges_leave_boxes(tree_, triangles_, 32, c.u.length() / 50.0f);
        int hits = 0;
        EXPECT_EQ(mismatches(qs, hits), 0) << c.name << ", " << qs.size() << " rays";
        EXPECT_GT(hits, static_cast<int>(qs.size()) * 3 / 4) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(paths, kd_tree_test, ::testing::Values(simd_path::four_lanes, simd_path::eight_lanes),
                         [](const ::testing::TestParamInfo<simd_path>& info) { return path_name(info.param); });

// The two paths over one random soup of overlapping triangles (trimmed ones among
// them) give the same answer to every query, every field of the hit alike.
// A tilted triangle of many sizes, near the origin and far from it: from points of it
// that rays found, rays leave from `leaving_point` to either side, and neither the
// nearest-hit query nor the two shadow queries meet the triangle again at its start.
TEST_P(kd_tree_test, a_ray_leaving_a_surface_does_not_meet_it_again_wherever_it_stands)
{
    const struct {
        float size;
        float offset;
    } cases[] = {{1e-3f, 0.0f}, {1.0f, 0.0f}, {1e5f, 0.0f}, {1.0f, 1e4f}, {10.0f, 1e6f}, {1.0f, 1e7f}, {1e5f, 1e5f}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const auto& c : cases) {
        const vector at(c.offset, 0.5f * c.offset, -c.offset);
        build({make_triangle(at + vector(-0.6f, -0.3f, 0.2f) * c.size, at + vector(0.7f, -0.2f, -0.4f) * c.size,
                             at + vector(0.1f, 0.8f, 0.3f) * c.size)});
        const rendering_triangle& t = triangles_[0];
        ray_tracer tracer(tree_);
        int rays = 0;
        int again = 0;
        for (int i = 0; i < 1000; ++i) {
            float b1 = unit(rng);
            float b2 = unit(rng);
            if (b1 + b2 > 1.0f) {
                b1 = 1.0f - b1;
                b2 = 1.0f - b2;
            }
            const vector target = t.position(0) * (1.0f - b1 - b2) + t.position(1) * b1 + t.position(2) * b2;
            const vector eye = target + random_direction(rng) * (3.0f * c.size);
            ray_hit hit;
            if (!tracer.trace(hit, eye, target - eye, ray_tracer::both_faces, scene_))
                continue;
            ++rays;
            const vector w = random_direction(rng);
            const vector from = leaving_point(hit, w);
            ray_hit next;
            again += tracer.trace(next, from, w, ray_tracer::both_faces, scene_) ? 1 : 0;
            again += tracer.is_occluded(from, w, ray_tracer::both_faces, scene_) ? 1 : 0;
            again += tracer.is_visible(from, from + w * c.size, ray_tracer::both_faces, scene_) ? 0 : 1;
        }
        EXPECT_EQ(again, 0) << "size " << c.size << " at " << c.offset;
        // At 1e7 the floats lie a unit apart, and rays aimed at a triangle of that size
        // miss it where they round off it.
        EXPECT_GT(rays, 500) << "size " << c.size << " at " << c.offset;
    }
}

// A small panel just above a large floor, near the origin and far from it: a ray
// leaving the floor beneath the panel meets the panel, and the panel shadows the floor
// from a light above it, however large the floor and wherever the two stand.
TEST_P(kd_tree_test, a_surface_just_off_a_large_one_is_met_and_casts_its_shadow)
{
    const struct {
        float floor;
        float offset;
        float gap;
    } cases[] = {{1e5f, 0.0f, 0.05f}, {1e5f, 1e3f, 0.05f}, {1e3f, 1e5f, 0.1f}, {10.0f, 1e6f, 1.0f}};
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> spread(-0.4f, 0.4f);
    for (const auto& c : cases) {
        const vector at(c.offset, c.offset, c.offset);
        const float f = 0.5f * c.floor;
        const float p = 10.0f * c.gap;
        std::vector<rendering_triangle> m;
        // The floor faces up, the panel down.
        m.push_back(make_triangle(at + vector(-f, 0, -f), at + vector(-f, 0, f), at + vector(f, 0, f)));
        m.push_back(make_triangle(at + vector(-f, 0, -f), at + vector(f, 0, f), at + vector(f, 0, -f)));
        m.push_back(make_triangle(at + vector(-p, c.gap, -p), at + vector(p, c.gap, p), at + vector(-p, c.gap, p)));
        m.push_back(make_triangle(at + vector(-p, c.gap, -p), at + vector(p, c.gap, -p), at + vector(p, c.gap, p)));
        build(m);
        ray_tracer tracer(tree_);
        const vector up(0, 1, 0);
        int rays = 0;
        int missed = 0;
        for (int i = 0; i < 200; ++i) {
            const vector target = at + vector(spread(rng) * p, 0, spread(rng) * p);
            const vector eye = target + vector(spread(rng), 1.0f, spread(rng)) * (0.5f * c.gap);
            ray_hit hit;
            if (!tracer.trace(hit, eye, target - eye, ray_tracer::front_faces, scene_) || hit.triangle == &m[2])
                continue;
            ++rays;
            const vector from = leaving_point(hit, up);
            ray_hit next;
            missed += tracer.trace(next, from, up, ray_tracer::both_faces, scene_) && next.triangle != &triangles_[0] &&
                              next.triangle != &triangles_[1]
                          ? 0
                          : 1;
            missed += tracer.is_occluded(from, up, ray_tracer::front_faces, scene_) ? 0 : 1;
            missed += tracer.is_visible(from, from + up * (10.0f * c.gap), ray_tracer::front_faces, scene_) ? 1 : 0;
        }
        EXPECT_EQ(missed, 0) << "floor " << c.floor << " at " << c.offset;
        EXPECT_GT(rays, 150) << "floor " << c.floor << " at " << c.offset;
    }
}

TEST(kd_tree_paths, four_and_eight_lanes_give_the_same_hits)
{
    if (triangles_kd_tree::widest_path() != simd_path::eight_lanes)
        GTEST_SKIP() << "this processor has no eight-lane path";
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> coord(-4.0f, 4.0f);
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    std::vector<rendering_triangle> m;
    for (int i = 0; i < 3000; ++i) {
        const vector a(coord(rng), coord(rng), coord(rng));
        m.push_back(make_triangle(a, a + vector(offset(rng), offset(rng), offset(rng)),
                                  a + vector(offset(rng), offset(rng), offset(rng)), i % 5 == 0 ? &cutout : &opaque));
    }
    triangles_kd_tree trees[2];
    trees[0].limit_path(simd_path::four_lanes);
    for (triangles_kd_tree& tree : trees) {
        tree.build(m, box_of(m), 8, 0);
    }
    ASSERT_EQ(trees[0].path(), simd_path::four_lanes);
    ASSERT_EQ(trees[1].path(), simd_path::eight_lanes);
    rendering_scene scene(1u);
    ray_tracer four(trees[0]);
    ray_tracer eight(trees[1]);
    int differ = 0;
    int hits = 0;
    for (const query& q : random_queries(50000 / ray_scale_divisor, 22)) {
        ray_hit a;
        ray_hit b;
        a.distance = b.distance = q.bound;
        const bool got = four.intersect(a, q.origin, q.direction, q.sides, scene);
        const bool same = got == eight.intersect(b, q.origin, q.direction, q.sides, scene) &&
                          (!got || (a.triangle == b.triangle && a.distance == b.distance && a.b1 == b.b1 &&
                                    a.b2 == b.b2 && a.point == b.point && a.uv.u == b.uv.u && a.uv.v == b.uv.v)) &&
                          four.is_occluded(q.origin, q.direction, q.sides, scene) ==
                              eight.is_occluded(q.origin, q.direction, q.sides, scene);
        differ += same ? 0 : 1;
        hits += got ? 1 : 0;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(hits, 50000 / ray_scale_divisor / 3);
}

// ---- the tree's rules -------------------------------------------------------------

std::vector<rendering_triangle> small_triangles_in(const vector& lo, const vector& hi, int count)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<rendering_triangle> m;
    for (int i = 0; i < count; ++i) {
        const vector a(lo.x + (hi.x - lo.x) * u(rng), lo.y + (hi.y - lo.y) * u(rng), lo.z + (hi.z - lo.z) * u(rng));
        m.push_back(make_triangle(a, a + vector(0.01f, 0, 0), a + vector(0, 0.01f, 0.01f)));
    }
    return m;
}

bounding_box box_from_origin_to(const vector& hi)
{
    bounding_box box;
    box.max_x = hi.x;
    box.max_y = hi.y;
    box.max_z = hi.z;
    return box;
}

struct shape_case {
    const char* name;
    int leaf_size;
    int depth;
};

void PrintTo(const shape_case& c, std::ostream* os) { *os << c.name; }

class kd_tree_shape_test : public ::testing::TestWithParam<shape_case> {};

TEST_P(kd_tree_shape_test, every_triangle_is_listed_once_inside_boxes_that_hold_it)
{
    const shape_case& c = GetParam();
    const auto m = nasty_mesh();
    triangles_kd_tree tree;
    tree.build(m, box_of(m), c.leaf_size, c.depth);
    const tree_walk walk(tree);
    EXPECT_EQ(walk.box_faults, 0);
    EXPECT_EQ(walk.padding_faults, 0);
    EXPECT_EQ(walk.flag_faults, 0);
    EXPECT_EQ(walk.listing_faults(m), 0);
    std::size_t listed = 0;
    for (const auto& leaf : walk.leaves)
        listed += leaf.size();
    EXPECT_EQ(tree.reference_count(), listed);
    EXPECT_LT(walk.deepest, tree.depth());
    // Leaves hold at most `leaf_size` triangles, unless the depth limit stopped the
    // splitting.
    if (walk.deepest + 1 < tree.depth()) {
        for (const auto& leaf : walk.leaves)
            EXPECT_LE(leaf.size(), static_cast<std::size_t>(c.leaf_size));
    }
}

INSTANTIATE_TEST_SUITE_P(
    shapes, kd_tree_shape_test,
    ::testing::Values(shape_case{"leaves_of_4", 4, 0}, shape_case{"leaves_of_1", 1, 20},
                      shape_case{"leaves_of_9", 9, 0}, shape_case{"two_levels", 4, 2},
                      shape_case{"one_level", 4, 1}),
    [](const ::testing::TestParamInfo<shape_case>& info) { return std::string(info.param.name); });

TEST(kd_tree_rules, the_depth_limit_makes_leaves_of_whatever_is_left)
{
    const auto m = small_triangles_in(vector(), vector(1, 1, 1), 100);
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 4, 1);
    const tree_walk walk(tree);
    EXPECT_EQ(walk.deepest, 0);
    EXPECT_EQ(walk.leaves.size(), static_cast<std::size_t>(triangles_kd_tree::width)); // the root's children
    EXPECT_EQ(tree.reference_count(), 100u);
}

// Small triangles filling [lo, hi] inside a much larger box [0, box_hi]: the root's
// boxes hold the cluster tight, so no ray spends a step on the empty space.
struct cluster_case {
    const char* name;
    vector box_hi;
    vector lo;
    vector hi;
};

void PrintTo(const cluster_case& c, std::ostream* os) { *os << c.name; }

class kd_tree_cluster_test : public ::testing::TestWithParam<cluster_case> {};

TEST_P(kd_tree_cluster_test, the_root_boxes_hold_the_cluster_tight)
{
    const cluster_case& c = GetParam();
    const auto m = small_triangles_in(c.lo, c.hi, 40);
    triangles_kd_tree tree;
    tree.build(m, box_from_origin_to(c.box_hi), 4, 0);
    const auto& root = tree.nodes()[0];
    const bounding_box tight = box_of(m);
    for (int a = 0; a < 3; ++a) {
        float lo = FLT_MAX;
        float hi = -FLT_MAX;
        for (int k = 0; k < triangles_kd_tree::width; ++k) {
            lo = std::min(lo, root.lo(k, a));
            hi = std::max(hi, root.hi(k, a));
        }
        EXPECT_EQ(lo, a == 0 ? tight.min_x : a == 1 ? tight.min_y : tight.min_z) << "axis " << a;
        EXPECT_EQ(hi, a == 0 ? tight.max_x : a == 1 ? tight.max_y : tight.max_z) << "axis " << a;
    }
    // A ray through the empty part of the box meets no box at all.
    triangles_kd_tree::traversal state;
    triangles_kd_tree::leaf_list leaf;
    const vector far_corner = c.box_hi * 0.999f;
    EXPECT_FALSE(tree.first_leaf(state, far_corner + vector(0, 0, 0.5f), vector(0, 0, -1), 1e30f, leaf));
}

INSTANTIATE_TEST_SUITE_P(
    clusters, kd_tree_cluster_test,
    ::testing::Values(cluster_case{"low_x", vector(10, 1, 1), vector(0, 0, 0), vector(1, 1, 1)},
                      cluster_case{"high_x", vector(10, 1, 1), vector(9, 0, 0), vector(10, 0.5f, 0.5f)},
                      cluster_case{"low_y", vector(1, 10, 1), vector(0, 0, 0), vector(0.5f, 1, 0.5f)},
                      cluster_case{"high_z", vector(10, 10, 10), vector(0, 0, 9), vector(1, 1, 10)}),
    [](const ::testing::TestParamInfo<cluster_case>& info) { return std::string(info.param.name); });

// The bounds of every corner below a node's child, checked against the child's box
// at every level: `faults` counts the boxes that differ at all. A leaf that lists a
// piece of a triangle (one listed several times) is only known to lie within its
// triangles' boxes and to hold those of its whole triangles; the levels above it
// take its box as it stands.
struct tight_box_check {
    const triangles_kd_tree& tree;
    // How many leaves list each record.
    std::vector<int> listings;
    int faults = 0;
    int boxes = 0;

    void bounds_below(std::uint32_t index, float lo[3], float hi[3])
    {
        const triangles_kd_tree::node& n = tree.nodes()[index];
        for (int k = 0; k < triangles_kd_tree::width; ++k) {
            float child_lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
            float child_hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
            if (!n.is_leaf(k)) {
                bounds_below(n.child[k], child_lo, child_hi);
            } else if (n.count[k] == 0) {
                continue;
            } else {
                bool pieces = false;
                float outer_lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
                float outer_hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
                for (std::uint32_t i = 0; i < n.count[k]; ++i) {
                    const std::uint32_t record = tree.leaf_record(n.first_block(k), i);
                    const bool piece = listings[record] > 1;
                    pieces = pieces || piece;
                    for (const vector& p : corners_of(tree.triangle(record))) {
                        for (int a = 0; a < 3; ++a) {
                            outer_lo[a] = std::min(outer_lo[a], p[a]);
                            outer_hi[a] = std::max(outer_hi[a], p[a]);
                            if (!piece) {
                                child_lo[a] = std::min(child_lo[a], p[a]);
                                child_hi[a] = std::max(child_hi[a], p[a]);
                            }
                        }
                    }
                }
                if (pieces) {
                    ++boxes;
                    for (int a = 0; a < 3; ++a) {
                        faults += outer_lo[a] <= n.lo(k, a) && n.hi(k, a) <= outer_hi[a] &&
                                          (child_lo[a] > child_hi[a] ||
                                           (n.lo(k, a) <= child_lo[a] && child_hi[a] <= n.hi(k, a)))
                                      ? 0
                                      : 1;
                        lo[a] = std::min(lo[a], n.lo(k, a));
                        hi[a] = std::max(hi[a], n.hi(k, a));
                    }
                    continue;
                }
            }
            ++boxes;
            for (int a = 0; a < 3; ++a) {
                faults += n.lo(k, a) != child_lo[a] || n.hi(k, a) != child_hi[a] ? 1 : 0;
                lo[a] = std::min(lo[a], child_lo[a]);
                hi[a] = std::max(hi[a], child_hi[a]);
            }
        }
    }
};

struct tight_case {
    const char* name;
    std::vector<rendering_triangle> (*mesh)();
};

void PrintTo(const tight_case& c, std::ostream* os) { *os << c.name; }

class kd_tree_tight_test : public ::testing::TestWithParam<tight_case> {};

TEST_P(kd_tree_tight_test, every_box_is_the_tight_box_of_the_triangles_below_it)
{
    // Not just enclosing: a box larger than its triangles makes rays enter it for
    // nothing, and the split's boxes are assembled from its bins, not measured.
    const auto m = GetParam().mesh();
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 4, 0);
    tight_box_check check{tree, tree_walk(tree).listings(m.size())};
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    check.bounds_below(0, lo, hi);
    EXPECT_EQ(check.faults, 0);
    EXPECT_GT(check.boxes, static_cast<int>(m.size() / 4));
}

INSTANTIATE_TEST_SUITE_P(
    meshes, kd_tree_tight_test,
    ::testing::Values(
        tight_case{"nasty", nasty_mesh},
        // Enough for groups binned on every bin count, and a deep tree.
        tight_case{"scattered", [] { return small_triangles_in(vector(-3, 0, 1), vector(5, 2, 9), 5000); }},
        // All centres on one plane: one axis offers no split at all.
        tight_case{"flat",
                   [] {
                       std::mt19937 rng(11);
                       std::uniform_real_distribution<float> u(-1.0f, 1.0f);
                       std::vector<rendering_triangle> m;
                       for (int i = 0; i < 500; ++i) {
                           const vector a(u(rng), u(rng), 2.0f);
                           m.push_back(make_triangle(a, a + vector(0.05f, 0, 0), a + vector(0, 0.05f, 0)));
                       }
                       return m;
                   }},
        // Centres on a few points only: most groups are split in halves by count. The
        // triangles of one box differ (their top corner slides along it), so none is
        // left out as a copy of another.
        tight_case{"stacked",
                   [] {
                       std::vector<rendering_triangle> m;
                       for (int i = 0; i < 300; ++i) {
                           const float x = static_cast<float>(i % 3);
                           const float slide = static_cast<float>(i / 3) / 100.0f;
                           m.push_back(
                               make_triangle(vector(x, 0, 0), vector(x + 1, 0, 0), vector(x + slide, 1, 0.5f)));
                       }
                       return m;
                   }}),
    [](const ::testing::TestParamInfo<tight_case>& info) { return std::string(info.param.name); });

TEST(kd_tree_rules, copies_of_one_triangle_are_split_into_bounded_leaves)
{
    // Their centres are one point, so no plane separates them: they are split by count.
    // Copies that may be cut away each keep their listing; the others leave only the
    // last one.
    for (const rendering_material* material : {static_cast<const rendering_material*>(&cutout),
                                               static_cast<const rendering_material*>(&opaque)}) {
        for (const int leaf_size : {1, 4, 5}) {
            std::vector<rendering_triangle> m(
                64, make_triangle(vector(-1, -1, -1), vector(1, 1, -1), vector(1, -1, 1), material));
            triangles_kd_tree tree;
            tree.build(m, box_of(m), leaf_size, 20);
            const tree_walk walk(tree);
            const bool trims = material->may_trim();
            EXPECT_EQ(walk.listing_faults(m), 0) << "leaf size " << leaf_size << " trims " << trims;
            EXPECT_EQ(tree.reference_count(), trims ? m.size() : 1u) << "leaf size " << leaf_size;
            for (const auto& leaf : walk.leaves)
                EXPECT_LE(leaf.size(), static_cast<std::size_t>(leaf_size)) << "leaf size " << leaf_size;
            // And the later copy still wins the tie (b1 = 0.375 is not cut away).
            rendering_scene scene(1u);
            ray_tracer tracer(tree);
            ray_hit hit;
            ASSERT_TRUE(tracer.trace(hit, vector(0.5f, -0.25f, 5), vector(0, 0, -1), 3, scene));
            EXPECT_EQ(hit.triangle, &m.back()) << "leaf size " << leaf_size << " trims " << trims;
        }
    }
}

// The triangles in the leaves a walk along the ray visits up to `distance`.
std::size_t triangles_in_leaves_walked(const triangles_kd_tree& tree, const vector& origin, const vector& direction,
                                       float distance)
{
    std::size_t tested = 0;
    triangles_kd_tree::traversal state;
    triangles_kd_tree::leaf_list leaf;
    if (!tree.first_leaf(state, origin, direction, distance, leaf))
        return 0;
    do
        tested += leaf.count;
    while (tree.next_leaf(state, distance, leaf));
    return tested;
}

// Over the queries: how many hit, and the triangles in the leaves their walks visit up
// to the hit.
struct walks {
    int hits = 0;
    std::size_t tested = 0;
};

walks walk_each(const triangles_kd_tree& tree, const std::vector<query>& qs)
{
    rendering_scene scene(1u);
    ray_tracer tracer(tree);
    walks w;
    for (const query& q : qs) {
        ray_hit hit;
        w.hits += tracer.intersect(hit, q.origin, q.direction, q.sides, scene) ? 1 : 0;
        w.tested += triangles_in_leaves_walked(tree, q.origin, q.direction, hit.distance);
    }
    return w;
}

// What a ray on a fan costs, counted: the triangles in the leaves its nearest-hit
// query visits once it knows the hit. Whole, every triangle's box reaches the hub,
// and a ray anywhere on the fan tests a fixed share of all of them.
TEST(kd_tree_rules, a_ray_on_a_fan_tests_few_of_its_triangles)
{
    const fan_case c{"disc", vector(0, 0, 0), vector(3.5f, 0, 0), vector(0, 3.5f, 0), full_turn, 4000};
    const auto m = fan_mesh(c, false);
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 8, 0);
    const auto qs = fan_queries(c, 30, false);
    const walks w = walk_each(tree, qs);
    EXPECT_GT(w.hits, static_cast<int>(qs.size()) / 3);
    const double per_ray = static_cast<double>(w.tested) / static_cast<double>(qs.size());
    // Whole, a ray here tests about one in fifteen.
    EXPECT_LT(per_ray, c.count / 100.0);
}

// What a ray's walk costs, counted as in the fan above, in a cube of twenty units
// full of unit triangles: the same wherever the cube stands, and with one more
// triangle far from it. How near a box must come to a ray to be entered follows the
// box's own distance from the ray's origin, not the largest coordinate in the scene.
TEST(kd_tree_rules, a_ray_tests_as_few_triangles_wherever_the_scene_stands)
{
    const auto tested_per_ray = [](const vector& offset, bool far_triangle) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> coord(0.0f, 20.0f);
        std::vector<rendering_triangle> m;
        for (int i = 0; i < 6000; ++i) {
            const vector a = vector(coord(rng), coord(rng), coord(rng)) + offset;
            m.push_back(make_triangle(a, a + vector(1, 0, 0), a + vector(0, 1, 1)));
        }
        if (far_triangle)
            m.push_back(make_triangle(vector(1e7f, 0, 0), vector(1e7f + 1, 0, 0), vector(1e7f, 1, 1)));
        triangles_kd_tree tree;
        tree.build(m, box_of(m), 4, 0);
        constexpr int rays = 400;
        std::vector<query> qs;
        for (int i = 0; i < rays; ++i) {
            const vector origin = vector(coord(rng), coord(rng), coord(rng)) + offset;
            qs.push_back({origin, random_direction(rng)});
        }
        const walks w = walk_each(tree, qs);
        EXPECT_GT(w.hits, rays / 2);
        return static_cast<double>(w.tested) / rays;
    };
    const double at_origin = tested_per_ray(vector(), false);
    // A twentieth of the triangles at most.
    EXPECT_LT(at_origin, 300.0);
    const struct {
        const char* name;
        vector offset;
        bool far_triangle;
    } cases[] = {
        {"moved by 1e5", vector(1e5f, 1e5f, 1e5f), false},
        {"moved by 1e6", vector(1e6f, -1e6f, 1e6f), false},
        {"with a triangle at x = 1e7", vector(), true},
    };
    for (const auto& c : cases)
        EXPECT_LT(tested_per_ray(c.offset, c.far_triangle), 1.5 * at_origin) << c.name;
}

// A fan so large that its slivers want some thirty pieces each, far more than the
// memory a tree of its size may take: the pieces are cut down to a few a triangle, and
// the tree stays within a few hundred bytes a triangle, as for any other scene.
TEST(kd_tree_rules, a_large_fan_is_cut_within_memory_linear_in_its_triangles)
{
    const fan_case c{"disc", vector(0, 0, 0), vector(3.5f, 0, 0), vector(0, 3.5f, 0), full_turn, 100000};
    const auto m = fan_mesh(c, false);
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 8, 0);
    const double listings = static_cast<double>(tree.reference_count()) / static_cast<double>(m.size());
    EXPECT_GT(listings, 2.0);  // cut, or the bound below proves nothing
    EXPECT_LE(listings, 4.0);
    EXPECT_LE(static_cast<double>(tree.memory_bytes()) / static_cast<double>(m.size()), 256.0);
}

TEST(kd_tree_rules, automatic_depth_grows_with_the_log_of_the_triangle_count)
{
    triangles_kd_tree tree;
    const auto m = small_triangles_in(vector(), vector(1, 1, 1), 100);
    tree.build(m, box_of(m), 4, 0);
    EXPECT_EQ(tree.depth(), 13); // truncate(8 + 1.3 ln 100) = truncate(13.98)
    tree.build(m, box_of(m), 4, 5);
    EXPECT_EQ(tree.depth(), 5);
}

TEST(kd_tree_rules, an_empty_scene_is_a_root_without_children_that_every_ray_misses)
{
    std::vector<rendering_triangle> none;
    triangles_kd_tree tree;
    tree.build(none, bounding_box(), 4, 0);
    ASSERT_EQ(tree.nodes().size(), 1u);
    const tree_walk walk(tree);
    EXPECT_TRUE(walk.leaves.empty());
    EXPECT_EQ(walk.box_faults, 0);
    rendering_scene scene(1u);
    ray_tracer tracer(tree);
    ray_hit hit;
    EXPECT_FALSE(tracer.trace(hit, vector(0, 0, 1), vector(0, 0, -1), 3, scene));
    EXPECT_FALSE(tracer.is_occluded(vector(0, 0, 1), vector(0, 0, -1), 3, scene));
    EXPECT_TRUE(tracer.is_visible(vector(0, 0, 1), vector(0, 0, -1), 3, scene));
}

TEST(kd_tree_rules, clear_empties_the_tree)
{
    const auto m = small_triangles_in(vector(), vector(1, 1, 1), 50);
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 4, 0);
    EXPECT_FALSE(tree.empty());
    tree.clear();
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.triangle_count(), 0u);
}

TEST(kd_tree_rules, rays_that_are_not_finite_or_have_no_direction_hit_nothing)
{
    std::vector<rendering_triangle> m;
    m.push_back(make_triangle(vector(-1, -1, 0), vector(1, -1, 0), vector(0, 1, 0)));
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 4, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        vector origin;
        vector direction;
    } rows[] = {{vector(nan, 0, 1), vector(0, 0, -1)},
                {vector(0, 0, 1), vector(0, nan, -1)},
                {vector(0, 0, inf), vector(0, 0, -1)},
                {vector(0, 0, 1), vector(0, 0, -inf)},
                {vector(0, 0, 1), vector(0, 0, 0)}};
    for (const auto& r : rows) {
        triangles_kd_tree::traversal state;
        triangles_kd_tree::leaf_list leaf;
        EXPECT_FALSE(tree.first_leaf(state, r.origin, r.direction, 1e30f, leaf));
        // The plain test of every triangle agrees.
        EXPECT_LT(brute_force(m, r.origin, r.direction, 3, ray_hit::no_distance).index, 0);
    }
}

class kd_tree_odd_input_test : public kd_tree_test {};

TEST_P(kd_tree_odd_input_test, triangles_that_are_not_finite_or_huge_leave_the_others_found_alike)
{
    // The nasty mesh with triangles mixed in whose corners are not a number or
    // infinite (never hit), and huge ones reaching far beyond the rest.
    std::vector<rendering_triangle> m = nasty_mesh();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<rendering_triangle> odd = {
        make_triangle(vector(nan, 0, 0), vector(1, 0, 0), vector(0, 1, 0)),
        make_triangle(vector(0, 0, 0), vector(inf, 0, 0), vector(0, 1, 0)),
        make_triangle(vector(-inf, -1, 2), vector(inf, 1, 2), vector(0, 1, inf)),
        make_triangle(vector(nan, nan, nan), vector(nan, nan, nan), vector(nan, nan, nan)),
        make_triangle(vector(-1e30f, -1e30f, 3.5f), vector(1e30f, -1e30f, 3.5f), vector(0, 1e30f, 3.5f)),
        make_triangle(vector(-1e20f, 2.5f, -1e20f), vector(1e20f, 2.5f, 0), vector(0, 2.5f, 1e20f)),
    };
    for (std::size_t i = 0; i < odd.size(); ++i)
        m.insert(m.begin() + static_cast<std::ptrdiff_t>(i * 37), odd[i]);
    build(std::move(m));
    const tree_walk walk(tree_);
    EXPECT_EQ(walk.box_faults, 0);
    EXPECT_EQ(walk.listing_faults(triangles_), 0);
    const auto qs = random_queries(100000 / ray_scale_divisor, 14);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
    EXPECT_GT(hits, static_cast<int>(qs.size()) * 2 / 5);
}

// A sliver 1.8e19 long and a hundredth wide: it is cut into pieces, and what any plane
// between them would cost (areas of boxes times their counts) passes the largest
// float, so no plane is cheaper than another and the pieces, all of one triangle, go
// together as one listing. That listing must reach every piece, or rays along most
// of the sliver miss it.
TEST_P(kd_tree_odd_input_test, a_huge_sliver_whose_pieces_cannot_be_weighed_is_found_along_its_length)
{
    // The short edge first: the area is then a product of one long and one short side,
    // which a float holds.
    const float reach = 9e18f;
    const vector a(reach, reach, 0.0f);
    const vector b(reach, reach, 1e-2f);
    const vector tip(-reach, -reach, 0.0f);
    std::vector<rendering_triangle> m = small_triangles_in(vector(-1, -1, -1), vector(1, 1, 1), 20);
    m.push_back(make_triangle(a, b, tip));
    build(std::move(m));
    ASSERT_TRUE(thin(triangles_.back()));
    EXPECT_EQ(tree_walk(tree_).box_faults, 0);
    std::vector<query> qs;
    for (int i = 1; i < 40; ++i) {
        // Across the sliver, at half its height there.
        const float along = static_cast<float>(i) / 40.0f;
        const vector on = tip + (a - tip) * along + (b - a) * (0.5f * along);
        query q;
        q.origin = on + vector(reach * 0.01f, -reach * 0.01f, 0.0f);
        q.direction = vector(-1.0f, 1.0f, 0.0f);
        q.sides = 3;
        qs.push_back(q);
    }
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
    EXPECT_GT(hits, static_cast<int>(qs.size()) / 2);
}

INSTANTIATE_TEST_SUITE_P(paths, kd_tree_odd_input_test,
                         ::testing::Values(simd_path::four_lanes, simd_path::eight_lanes),
                         [](const ::testing::TestParamInfo<simd_path>& info) { return path_name(info.param); });

// ---- single queries ---------------------------------------------------------------

class ray_tracer_test : public ::testing::Test {
protected:
    void build(std::vector<rendering_triangle> m)
    {
        triangles_ = std::move(m);
        bounding_box b = box_of(triangles_);
        tree_.build(triangles_, b, 4, 0);
    }
    std::vector<rendering_triangle> triangles_;
    triangles_kd_tree tree_;
    rendering_scene scene_{1u};
};

// A unit square facing +z at height z, as two triangles.
void add_square(std::vector<rendering_triangle>& m, float z, const rendering_material* mat = &opaque)
{
    m.push_back(make_triangle(vector(-1, -1, z), vector(1, -1, z), vector(1, 1, z), mat));
    m.push_back(make_triangle(vector(-1, -1, z), vector(1, 1, z), vector(-1, 1, z), mat));
}

TEST_F(ray_tracer_test, trace_fills_the_hit_with_point_weights_uv_and_shading_normal)
{
    std::vector<rendering_triangle> m;
    const vector positions[3] = {vector(0, 0, 0), vector(2, 0, 0), vector(0, 2, 0)};
    const vector normals[3] = {vector(0, 0, 1), vector(1, 0, 0), vector(0, 1, 0)};
    const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
    m.push_back(rendering_triangle::make(test_vertex_arrays(), positions, normals, uvs, &opaque));
    m.push_back(make_triangle(vector(-5, -5, -3), vector(5, -5, -3), vector(0, 5, -3)));
    build(m);
    ray_tracer tracer(tree_);
    ray_hit hit;
    ASSERT_TRUE(tracer.trace(hit, vector(0.5f, 0.5f, 4), vector(0, 0, -2), ray_tracer::front_faces, scene_));
    EXPECT_EQ(hit.triangle, &triangles_[0]);
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
    EXPECT_FLOAT_EQ(hit.point.z, 0.0f);
    EXPECT_FLOAT_EQ(hit.b1, 0.25f);
    EXPECT_FLOAT_EQ(hit.b2, 0.25f);
    EXPECT_FLOAT_EQ(hit.uv.u, 0.25f);
    EXPECT_FLOAT_EQ(hit.uv.v, 0.25f);
    EXPECT_EQ(hit.direction, vector(0, 0, -2));
    EXPECT_EQ(hit.sides, ray_tracer::front_faces);
    const vector n = vector(0.25f, 0.25f, 0.5f).get_normalized();
    EXPECT_NEAR(hit.normal.x, n.x, 1e-6f);
    EXPECT_NEAR(hit.normal.z, n.z, 1e-6f);
}

TEST_F(ray_tracer_test, side_masks_let_through_front_back_or_both_faces)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f); // faces +z
    build(m);
    ray_tracer tracer(tree_);
    struct row {
        float from_z;
        int sides;
        bool hits;
    };
    const row rows[] = {{2, 1, true}, {2, 2, false}, {2, 3, true}, {-2, 1, false}, {-2, 2, true}, {-2, 3, true}};
    for (const row& r : rows) {
        ray_hit hit;
        EXPECT_EQ(tracer.trace(hit, vector(0.2f, 0.3f, r.from_z), vector(0, 0, -r.from_z / 2), r.sides, scene_), r.hits)
            << "from z " << r.from_z << " sides " << r.sides;
    }
}

TEST_F(ray_tracer_test, a_ray_from_a_surface_skips_its_start_and_finds_what_lies_just_beyond)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f);
    add_square(m, -1.0f);
    build(m);
    ray_tracer tracer(tree_);
    ray_hit hit;
    // A ray leaving the upper surface meets the lower one, not its own start.
    ASSERT_TRUE(tracer.trace(hit, vector(0.1f, 0.2f, 0.0f), vector(0, 0, -1), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, 1.0f);
    EXPECT_FALSE(tracer.trace(hit, vector(0.1f, 0.2f, 0.0f), vector(0, 0, 1), 3, scene_));
    // A surface a little ahead is a surface, however near.
    ASSERT_TRUE(tracer.trace(hit, vector(0.1f, 0.2f, 0.001f), vector(0, 0, -1), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, 0.001f);
}

TEST_F(ray_tracer_test, a_ray_parallel_to_a_triangle_misses_it)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f);
    build(m);
    ray_tracer tracer(tree_);
    ray_hit hit;
    EXPECT_FALSE(tracer.trace(hit, vector(-3, 0.1f, 0), vector(1, 0, 0), 3, scene_));
}

TEST_F(ray_tracer_test, a_bounded_query_ignores_what_lies_beyond_the_bound_and_keeps_the_hit_on_a_miss)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f);
    build(m);
    ray_tracer tracer(tree_);
    ray_hit hit;
    hit.distance = 1.5f;
    hit.b1 = 0.75f;
    EXPECT_FALSE(tracer.intersect(hit, vector(0, 0.2f, 2), vector(0, 0, -1), 3, scene_));
    EXPECT_EQ(hit.distance, 1.5f);
    EXPECT_EQ(hit.b1, 0.75f);
    EXPECT_EQ(hit.triangle, nullptr);
    hit.distance = 2.0f; // equal distance is accepted
    EXPECT_TRUE(tracer.intersect(hit, vector(0, 0.2f, 2), vector(0, 0, -1), 3, scene_));
}

TEST_F(ray_tracer_test, a_trimmed_surface_lets_the_ray_through_to_the_next)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f, &cutout);
    add_square(m, -1.0f);
    build(m);
    ray_tracer tracer(tree_);
    ray_hit hit;
    // (0.8, -0.9) lies on the first triangle near its second corner (b1 > 0.25): kept.
    ASSERT_TRUE(tracer.trace(hit, vector(0.8f, -0.9f, 2), vector(0, 0, -1), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
    // (-0.9, -0.8) lies near the first corner (b1 < 0.25): cut away.
    ASSERT_TRUE(tracer.trace(hit, vector(-0.9f, -0.8f, 2), vector(0, 0, -1), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    EXPECT_TRUE(tracer.is_occluded(vector(-0.9f, -0.8f, 2), vector(0, 0, -1), 3, scene_));
    EXPECT_TRUE(tracer.is_visible(vector(-0.9f, -0.8f, 2), vector(-0.9f, -0.8f, -0.5f), 3, scene_));
}

TEST_F(ray_tracer_test, a_shadow_test_counts_a_surface_just_before_the_target_as_the_target)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f);
    build(m);
    ray_tracer tracer(tree_);
    // The tolerance is a share of the target's largest coordinate and its distance
    // (here 0.1 and 3).
    const float gap = ray_tracer::visibility_tolerance * 3.1f;
    EXPECT_TRUE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, -0.5f * gap), 1, scene_));
    EXPECT_FALSE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, -2.0f * gap), 1, scene_));
    EXPECT_FALSE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, -0.5f), 1, scene_));
    EXPECT_TRUE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, 0.5f), 1, scene_));
    // Seen from behind, a front-only test lets the light through.
    EXPECT_TRUE(tracer.is_visible(vector(0.1f, 0.1f, -3), vector(0.1f, 0.1f, 0.5f), 1, scene_));
}

TEST_F(ray_tracer_test, a_ray_starting_on_a_box_face_finds_what_lies_on_either_side)
{
    // Box [-2, 2] x [-1, 1] x [-1, 1], ten walls from x = -1 down and ten from x = 1
    // up, floor and ceiling. Rays start on the x faces of the root's child boxes,
    // heading either way along x, and find what a test of every triangle finds.
    std::vector<rendering_triangle> m;
    for (int i = 0; i < 20; ++i) {
        const float x = i < 10 ? -1.0f - 0.09f * i : 1.0f + 0.09f * (i - 10);
        m.push_back(make_triangle(vector(x, -1, -1), vector(x, 1, -1), vector(x, 0, 1)));
    }
    m.push_back(make_triangle(vector(-2, -1, -1), vector(2, -1, -1), vector(2, -1, 1)));
    m.push_back(make_triangle(vector(-2, 1, 1), vector(2, 1, 1), vector(2, 1, -1)));
    build(m);
    ray_tracer tracer(tree_);
    const auto& root = tree_.nodes()[0];
    int rays = 0;
    for (int k = 0; k < triangles_kd_tree::width; ++k) {
        if (root.is_leaf(k) && root.count[k] == 0)
            continue;
        for (const float x : {root.lo(k, 0), root.hi(k, 0)}) {
            for (const float dx : {-1.0f, 1.0f}) {
                const vector o(x, 0, -0.5f);
                const vector d(dx, 0, 0);
                const reference_hit ref = brute_force(triangles_, o, d, 3, ray_hit::no_distance);
                ray_hit hit;
                ASSERT_EQ(tracer.trace(hit, o, d, 3, scene_), ref.index >= 0) << x << " " << dx;
                if (ref.index >= 0) {
                    EXPECT_EQ(hit.triangle, &triangles_[static_cast<std::size_t>(ref.index)]) << x << " " << dx;
                    EXPECT_EQ(hit.distance, ref.distance) << x << " " << dx;
                }
                ++rays;
            }
        }
    }
    // The root splits the walls, and some rays start inside the scene.
    EXPECT_GE(rays, 8);
}

TEST_F(ray_tracer_test, of_two_triangles_at_the_same_distance_the_later_record_wins)
{
    std::vector<rendering_triangle> m;
    add_square(m, 0.0f);
    add_square(m, 0.0f);
    build(m);
    ray_tracer tracer(tree_);
    ray_hit hit;
    ASSERT_TRUE(tracer.trace(hit, vector(0.5f, -0.5f, 1), vector(0, 0, -1), 3, scene_));
    EXPECT_EQ(hit.triangle, &triangles_[2]);
}

} // namespace
} // namespace pelarn::test
