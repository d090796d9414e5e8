// The kd-tree and the ray tracer over it: every query answers exactly what a test of
// every triangle answers, on nasty meshes (degenerate, coplanar, overlapping, lying
// on split planes and on the box faces), for random and for coherent rays; and the
// tree's own rules (depth, split axis, leaves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "materials/rendering_material.h"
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

rendering_triangle make_triangle(const vector& a, const vector& b, const vector& c,
                                 const rendering_material* material = &opaque)
{
    const vector n = cross_product(b - a, c - a).get_normalized();
    const vector positions[3] = {a, b, c};
    const vector normals[3] = {n, n, n};
    const uv uvs[3] = {uv(0, 0), uv(1, 0), uv(0, 1)};
    return rendering_triangle::make(positions, normals, uvs, material);
}

bounding_box box_of(const std::vector<rendering_triangle>& triangles)
{
    bounding_box b;
    b.min_x = b.min_y = b.min_z = FLT_MAX;
    b.max_x = b.max_y = b.max_z = -FLT_MAX;
    for (const auto& t : triangles) {
        for (const vector& p : t.positions) {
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

// Every triangle, in record order, with the side test, the Moller-Trumbore test and
// the distance rules written out plainly.
reference_hit brute_force(const std::vector<rendering_triangle>& triangles, const vector& o, const vector& d,
                          int sides, float bound)
{
    reference_hit best;
    float best_t = bound;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const rendering_triangle& tri = triangles[i];
        if (sides != 3) {
            const int side = dot_product(tri.face_normal, d) <= 0.0f ? 1 : 2;
            if ((sides & side) == 0)
                continue;
        }
        const vector p = cross_product(d, tri.edge2);
        const float det = dot_product(tri.edge1, p);
        if (det == 0.0f)
            continue;
        const float inv = 1.0f / det;
        const vector s = o - tri.positions[0];
        const float b1 = dot_product(s, p) * inv;
        if (!(b1 >= 0.0f && b1 <= 1.0f))
            continue;
        const vector q = cross_product(s, tri.edge1);
        const float b2 = dot_product(d, q) * inv;
        if (!(b2 >= 0.0f && b2 <= 1.0f) || b1 + b2 > 1.0f)
            continue;
        const float t = dot_product(tri.edge2, q) * inv;
        if (!(t > 0.1f && t <= best_t))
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

class kd_tree_test : public ::testing::Test {
protected:
    void build(std::vector<rendering_triangle> triangles, int leaf_size = 4, int depth = 0)
    {
        triangles_ = std::move(triangles);
        tree_.build(triangles_, box_of(triangles_), leaf_size, depth);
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

TEST_F(kd_tree_test, random_rays_find_what_testing_every_triangle_finds)
{
    build(nasty_mesh());
    ASSERT_GT(tree_.nodes().size(), 100u);
    const auto qs = random_queries(1000000 / ray_scale_divisor, 11);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
    // The queries must mostly meet something, or the comparison proves little.
    EXPECT_GT(hits, static_cast<int>(qs.size()) * 2 / 5);
}

TEST_F(kd_tree_test, coherent_rays_find_what_testing_every_triangle_finds)
{
    build(nasty_mesh());
    const auto qs = coherent_queries(1000000 / ray_scale_divisor);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
    EXPECT_GT(hits, static_cast<int>(qs.size()) / 2);
}

TEST_F(kd_tree_test, a_deep_tree_of_single_triangle_leaves_answers_alike)
{
    build(nasty_mesh(), 1, 20);
    const auto qs = random_queries(200000 / ray_scale_divisor, 12);
    int hits = 0;
    EXPECT_EQ(mismatches(qs, hits), 0);
}

TEST_F(kd_tree_test, visibility_queries_agree_with_the_nearest_hit)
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
        const bool visible = ref.index < 0 || length <= ref.distance || std::fabs(ref.distance - length) < 0.01f;
        if (tracer.is_visible(q.origin, to, q.sides, scene_) != visible)
            ++visible_mismatch;
    }
    EXPECT_EQ(occluded_mismatch, 0);
    EXPECT_EQ(visible_mismatch, 0);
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

// Small triangles filling [lo, hi] inside a box [0, box_hi]: where the root splits.
struct split_case {
    const char* name;
    vector box_hi;
    vector lo;
    vector hi;
    int axis;
    // The root's split lies on the cluster's lower bound (everything above it) or
    // just past its upper bound (everything below it).
    bool at_lower_bound;
};

void PrintTo(const split_case& c, std::ostream* os) { *os << c.name; }

class kd_tree_split_test : public ::testing::TestWithParam<split_case> {};

float cluster_bound(const std::vector<rendering_triangle>& m, int axis, bool lower)
{
    float bound = lower ? FLT_MAX : -FLT_MAX;
    for (const auto& t : m) {
        for (const vector& p : t.positions)
            bound = lower ? std::min(bound, p[axis]) : std::max(bound, p[axis]);
    }
    return bound;
}

TEST_P(kd_tree_split_test, the_root_cuts_off_the_empty_space_beside_a_cluster)
{
    const split_case& c = GetParam();
    const auto m = small_triangles_in(c.lo, c.hi, 40);
    const bounding_box box = box_from_origin_to(c.box_hi);
    triangles_kd_tree tree;
    tree.build(m, box, 4, 0);
    const auto& root = tree.nodes()[0];
    ASSERT_FALSE(root.is_leaf());
    EXPECT_EQ(root.axis(), c.axis);
    const float bound = cluster_bound(m, c.axis, c.at_lower_bound);
    EXPECT_EQ(root.split(), c.at_lower_bound ? bound : std::nextafter(bound, FLT_MAX));
    // The empty side is one empty leaf, marked in the parent.
    EXPECT_EQ(c.at_lower_bound ? root.below_empty() : root.above_empty(), true);
    EXPECT_EQ(c.at_lower_bound ? root.above_empty() : root.below_empty(), false);
}

INSTANTIATE_TEST_SUITE_P(
    clusters, kd_tree_split_test,
    ::testing::Values(split_case{"low_x", vector(10, 1, 1), vector(0, 0, 0), vector(1, 1, 1), 0, false},
                      split_case{"high_x", vector(10, 1, 1), vector(9, 0, 0), vector(10, 1, 1), 0, true},
                      split_case{"low_y", vector(1, 10, 1), vector(0, 0, 0), vector(1, 1, 1), 1, false},
                      split_case{"high_z", vector(1, 1, 10), vector(0, 0, 9), vector(1, 1, 10), 2, true}),
    [](const ::testing::TestParamInfo<split_case>& info) { return std::string(info.param.name); });

TEST(kd_tree_rules, a_node_no_split_would_make_cheaper_stays_a_leaf)
{
    // Eight copies of one triangle filling the box: every child would hold them all.
    std::vector<rendering_triangle> m(8, make_triangle(vector(0, 0, 0), vector(1, 1, 0), vector(1, 0, 1)));
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 4, 0);
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_TRUE(tree.nodes()[0].is_leaf());
    EXPECT_EQ(tree.nodes()[0].count(), 8u);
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

TEST(kd_tree_rules, an_empty_scene_is_one_empty_leaf_that_every_ray_misses)
{
    std::vector<rendering_triangle> none;
    triangles_kd_tree tree;
    tree.build(none, bounding_box(), 4, 0);
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_TRUE(tree.nodes()[0].is_leaf());
    EXPECT_EQ(tree.nodes()[0].count(), 0u);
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

TEST(kd_tree_rules, a_triangle_on_the_split_goes_above)
{
    // Box [0, 2] x [0, 1] x [0, 1], nothing left of x = 1: the root cuts that empty
    // space off at x = 1, where the first triangle lies.
    std::vector<rendering_triangle> m;
    m.push_back(make_triangle(vector(1, 0, 0), vector(1, 1, 0), vector(1, 0, 1))); // on the split
    for (int i = 0; i < 4; ++i) // above
        m.push_back(make_triangle(vector(1.5f, 0, 0), vector(2, 1, 0.25f * i), vector(1.5f, 0, 1)));
    const bounding_box box = box_from_origin_to(vector(2, 1, 1));
    triangles_kd_tree tree;
    tree.build(m, box, 1, 1);
    const auto& nodes = tree.nodes();
    ASSERT_FALSE(nodes[0].is_leaf());
    ASSERT_EQ(nodes[0].axis(), 0);
    ASSERT_EQ(nodes[0].split(), 1.0f);
    const auto& below = nodes[1];
    const auto& above = nodes[nodes[0].above_child()];
    ASSERT_TRUE(below.is_leaf());
    ASSERT_TRUE(above.is_leaf());
    EXPECT_EQ(below.count(), 0u);
    ASSERT_EQ(above.count(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(tree.leaf_indices(above)[i], i);
}

TEST(kd_tree_rules, a_triangle_across_the_split_goes_to_both_sides)
{
    // A triangle reaching over the whole box, which every plane inside the box cuts,
    // and two clusters in opposite corners that make a split worth it.
    std::vector<rendering_triangle> m;
    m.push_back(make_triangle(vector(0, 0, 0), vector(2, 1, 0), vector(2, 1, 1)));
    for (const auto& t : small_triangles_in(vector(0, 0, 0), vector(0.2f, 0.2f, 0.2f), 20))
        m.push_back(t);
    for (const auto& t : small_triangles_in(vector(1.8f, 0.8f, 0.8f), vector(2, 1, 1), 20))
        m.push_back(t);
    const bounding_box box = box_from_origin_to(vector(2, 1, 1));
    triangles_kd_tree tree;
    tree.build(m, box, 4, 1);
    const auto& nodes = tree.nodes();
    ASSERT_FALSE(nodes[0].is_leaf());
    const auto& below = nodes[1];
    const auto& above = nodes[nodes[0].above_child()];
    ASSERT_TRUE(below.is_leaf());
    ASSERT_TRUE(above.is_leaf());
    EXPECT_EQ(tree.leaf_indices(below)[0], 0u);
    EXPECT_EQ(tree.leaf_indices(above)[0], 0u);
}

TEST(kd_tree_rules, mutually_overlapping_triangles_do_not_multiply_down_to_the_depth_limit)
{
    // 64 copies of one large triangle: no split can ever separate them.
    std::vector<rendering_triangle> m(64, make_triangle(vector(-1, -1, -1), vector(1, 1, -1), vector(1, -1, 1)));
    triangles_kd_tree tree;
    tree.build(m, box_of(m), 4, 20);
    EXPECT_LE(tree.reference_count(), 64u * 8u);
}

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
    m.push_back(rendering_triangle::make(positions, normals, uvs, &opaque));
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

TEST_F(ray_tracer_test, hits_at_or_before_the_minimum_distance_are_ignored)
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
    ASSERT_TRUE(tracer.trace(hit, vector(0.1f, 0.2f, 0.05f), vector(0, 0, -1), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, 1.05f);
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
    EXPECT_TRUE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, -0.005f), 1, scene_));
    EXPECT_FALSE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, -0.5f), 1, scene_));
    EXPECT_TRUE(tracer.is_visible(vector(0.1f, 0.1f, 3), vector(0.1f, 0.1f, 0.5f), 1, scene_));
    // Seen from behind, a front-only test lets the light through.
    EXPECT_TRUE(tracer.is_visible(vector(0.1f, 0.1f, -3), vector(0.1f, 0.1f, 0.5f), 1, scene_));
}

TEST_F(ray_tracer_test, a_ray_starting_on_a_split_plane_finds_what_lies_on_the_side_it_heads_to)
{
    // Box [-2, 2] x [-1, 1] x [-1, 1], ten walls from x = -1 down and ten from x = 1
    // up, floor and ceiling: the root's split on x falls between the walls. The ray
    // starts on it.
    std::vector<rendering_triangle> m;
    for (int i = 0; i < 20; ++i) {
        const float x = i < 10 ? -1.0f - 0.09f * i : 1.0f + 0.09f * (i - 10);
        m.push_back(make_triangle(vector(x, -1, -1), vector(x, 1, -1), vector(x, 0, 1)));
    }
    m.push_back(make_triangle(vector(-2, -1, -1), vector(2, -1, -1), vector(2, -1, 1)));
    m.push_back(make_triangle(vector(-2, 1, 1), vector(2, 1, 1), vector(2, 1, -1)));
    build(m);
    ASSERT_EQ(tree_.nodes()[0].axis(), 0);
    const float s = tree_.nodes()[0].split();
    ASSERT_GT(s, -1.0f);
    ASSERT_LT(s, 1.0f);
    ray_tracer tracer(tree_);
    ray_hit hit;
    ASSERT_TRUE(tracer.trace(hit, vector(s, 0, -0.5f), vector(-1, 0, 0), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, s + 1.0f);
    ASSERT_TRUE(tracer.trace(hit, vector(s, 0, -0.5f), vector(1, 0, 0), 3, scene_));
    EXPECT_FLOAT_EQ(hit.distance, 1.0f - s);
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
