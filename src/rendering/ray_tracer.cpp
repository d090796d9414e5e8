#include "rendering/ray_tracer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "materials/rendering_material.h"
#include "rendering/block_ray.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"
#include "rendering/triangles_kd_tree.h"

namespace pelarn {

namespace {

// Calls `visit(block, lane, t, b1, b2)` for every triangle of the leaf the ray hits
// within (t_min, t_max], in leaf order, until it returns true. t_max is read again for
// every test, so a visitor that narrows it narrows the later tests (the visitor still
// checks each hit against its own bound: the lanes of one test share one t_max). The
// lane's index word is the record index with the tree's may-trim flag. A path also names
// the tree's children test that goes with it.
struct tracer_four_lanes {
    using boxes = triangles_kd_tree::four_lane_boxes;

    template <class Visit>
    [[gnu::always_inline]] static bool visit(const triangles_kd_tree::leaf_list& leaf, const block_ray& ray,
                                             float t_min, const float& t_max, Visit visit)
    {
        for (std::uint32_t k = 0; k < leaf.count; k += 4) {
            float ts[4];
            float b1s[4];
            float b2s[4];
            const triangles_kd_tree::block& b = leaf.blocks[k / 4];
            int lanes = ray.hits(b, t_min, t_max, ts, b1s, b2s);
            while (lanes != 0) {
                const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
                lanes &= lanes - 1;
                if (visit(b, lane, ts[lane], b1s[lane], b2s[lane]))
                    return true;
            }
        }
        return false;
    }
};

#if PELARN_TREE_AVX2
// Two blocks a test: for query functions compiled for AVX2 that inline all they call.
struct tracer_eight_lanes {
    using boxes = eight_lane_boxes;

    template <class Visit>
    static bool visit(const triangles_kd_tree::leaf_list& leaf, const block_ray& ray, float t_min,
                      const float& t_max, Visit visit)
    {
        for (std::uint32_t k = 0; k < leaf.count; k += 8) {
            float ts[8];
            float b1s[8];
            float b2s[8];
            const triangles_kd_tree::block* b = leaf.blocks + k / 4;
            int lanes = leaf.count - k > 4 ? ray.hits_two(b[0], b[1], t_min, t_max, ts, b1s, b2s)
                                           : ray.hits(b[0], t_min, t_max, ts, b1s, b2s);
            while (lanes != 0) {
                const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
                lanes &= lanes - 1;
                if (visit(b[lane >> 2], lane & 3, ts[lane], b1s[lane], b2s[lane]))
                    return true;
            }
        }
        return false;
    }
};
#endif

// The side of a block lane's triangle the ray meets. Out of line: the face normal is
// computed from the corners here, and inlined into the leaf loops it would weigh on
// every query, also those that ask for both sides. The block's corners are the
// record's, float for float, so this is the record's face normal bit for bit, without
// a visit to the record and its corner arrays.
[[gnu::noinline]] bool side_passes_one(const triangles_kd_tree::block& b, int lane, const vector& d, int sides)
{
    const auto corner = [&](int c) {
        return vector(b.corners[c][0][lane], b.corners[c][1][lane], b.corners[c][2][lane]);
    };
    const vector p0 = corner(0);
    const vector normal = cross_product(corner(1) - p0, corner(2) - p0).get_normalized();
    const int side = dot_product(normal, d) <= 0.0f ? ray_tracer::front_faces : ray_tracer::back_faces;
    return (sides & side) != 0;
}

// Tested only for triangles the ray does hit: the side decides nothing for the rest.
[[gnu::always_inline]] inline bool side_passes(const triangles_kd_tree::block& b, int lane, const vector& d,
                                               int sides)
{
    return sides == ray_tracer::both_faces || side_passes_one(b, lane, d, sides);
}

// How far the point of weights b0, b1, b2 on the triangle p0 p1 p2 may lie off its
// plane through rounding, as a vector along the face normal.
vector off_surface(const vector& p0, const vector& p1, const vector& p2, float b0, float b1, float b2)
{
    b0 = std::fabs(b0);
    b1 = std::fabs(b1);
    b2 = std::fabs(b2);
    // The point is the corners weighted by b0, b1 and b2: per coordinate, a few
    // roundings of the weighted magnitudes (seven units of roundoff bound them, the
    // weights' own errors included), and one more for the sum of the point and the
    // offset, which rounds within a unit of the point's coordinates.
    constexpr float point_rounding = 8.0f * 0x1p-24f * 1.0001f;
    const vector error((b0 * std::fabs(p0.x) + b1 * std::fabs(p1.x) + b2 * std::fabs(p2.x)) * point_rounding,
                       (b0 * std::fabs(p0.y) + b1 * std::fabs(p1.y) + b2 * std::fabs(p2.y)) * point_rounding,
                       (b0 * std::fabs(p0.z) + b1 * std::fabs(p1.z) + b2 * std::fabs(p2.z)) * point_rounding);
    // The error box's reach along the face normal (of any length).
    const vector n = cross_product(p1 - p0, p2 - p0);
    const float n2 = dot_product(n, n);
    if (!(n2 > 0.0f) || !(n2 <= FLT_MAX))
        return vector();
    const float reach = std::fabs(n.x) * error.x + std::fabs(n.y) * error.y + std::fabs(n.z) * error.z;
    return n * (reach / n2);
}

// Each hit keeps every distance beyond its own rounding error (block_ray.h).
constexpr float no_min_distance = 0.0f;

void fill_hit(ray_hit& hit, const rendering_triangle& tri, const vector& d, float t, float b1, float b2, int sides)
{
    hit.triangle = &tri;
    const float b0 = 1.0f - b1 - b2;
    // From the corners, not from the ray: so the point's rounding error depends on the
    // triangle alone, whatever distance the ray came from.
    const vector& p0 = tri.position(0);
    const vector& p1 = tri.position(1);
    const vector& p2 = tri.position(2);
    hit.point = p0 * b0 + p1 * b1 + p2 * b2;
    hit.leave_offset = off_surface(p0, p1, p2, b0, b1, b2);
    hit.direction = d;
    hit.uv = tri.uv(0) * b0 + tri.uv(1) * b1 + tri.uv(2) * b2;
    hit.distance = t;
    hit.b1 = b1;
    hit.b2 = b2;
    hit.sides = sides;
}

// The fields a query writes, to put back when a candidate turns out trimmed.
struct hit_fields {
    const rendering_triangle* triangle;
    vector point;
    vector direction;
    pelarn::uv uv;
    float distance;
    float b1;
    float b2;
    int sides;
    vector leave_offset;

    explicit hit_fields(const ray_hit& h)
        : triangle(h.triangle), point(h.point), direction(h.direction), uv(h.uv), distance(h.distance), b1(h.b1),
          b2(h.b2), sides(h.sides), leave_offset(h.leave_offset)
    {
    }
    void restore(ray_hit& h) const
    {
        h.triangle = triangle;
        h.point = point;
        h.direction = direction;
        h.uv = uv;
        h.distance = distance;
        h.b1 = b1;
        h.b2 = b2;
        h.sides = sides;
        h.leave_offset = leave_offset;
    }
};

template <class Path>
bool tracer_intersect(const triangles_kd_tree& tree, ray_hit& hit, const vector& origin, const vector& direction,
                      int sides, float min_distance)
{
    triangles_kd_tree::traversal state;
    triangles_kd_tree::leaf_list leaf;
    float best = hit.distance;
    if (!tree.template first_leaf<typename Path::boxes>(state, origin, direction, best, leaf))
        return false;
    const hit_fields before(hit);
    std::int64_t best_index = -1;
    float best_b1 = 0.0f;
    float best_b2 = 0.0f;
    bool filled = false;
    const block_ray ray(origin, direction);
    do {
        // Each hit is judged against the best one as it stands.
        Path::visit(leaf, ray, min_distance, best, [&](const triangles_kd_tree::block& blk, int lane, float t,
                                                       float b1, float b2) {
            const std::uint32_t word = blk.index[lane];
            const std::uint32_t i = triangles_kd_tree::record_of(word);
            if (!(t > min_distance && t <= best))
                return false;
            // Of two at the same distance the later record wins, whichever leaf
            // offered it first; the best one met again in a later leaf is skipped.
            if (t == best && static_cast<std::int64_t>(i) <= best_index)
                return false;
            if (!side_passes(blk, lane, direction, sides))
                return false;
            // The hit is filled in here only for a surface that may be cut away, which
            // needs to see it; otherwise once at the end, for the nearest.
            if ((word & triangles_kd_tree::may_trim_bit) != 0) {
                const rendering_triangle& record = tree.triangle(i);
                fill_hit(hit, record, direction, t, b1, b2, sides);
                filled = true;
                if (record.material->is_trimmed(hit))
                    return false;
            }
            best = t;
            best_b1 = b1;
            best_b2 = b2;
            best_index = i;
#if PELARN_BLOCK_RAY_SSE
            // The record (texture coordinates, material, corner indices), one cache
            // line, is read once the nearest hit is known; fetched from now on, it has
            // usually arrived by then.
            _mm_prefetch(reinterpret_cast<const char*>(&tree.triangle(i)), _MM_HINT_T0);
#endif
            return false;
        });
    } while (tree.template next_leaf<typename Path::boxes>(state, best, leaf));
    if (best_index < 0) {
        // A surface cut away leaves the hit as it came.
        if (filled)
            before.restore(hit);
        return false;
    }
    fill_hit(hit, tree.triangle(static_cast<std::uint32_t>(best_index)), direction, best, best_b1, best_b2, sides);
    return true;
}

template <class Path, class Blocks>
bool tracer_any_hit(const triangles_kd_tree& tree, const vector& origin, const vector& direction, int sides,
                    float min_distance, float t_max, Blocks blocks)
{
    triangles_kd_tree::traversal state;
    triangles_kd_tree::leaf_list leaf;
    if (!tree.template first_leaf<typename Path::boxes>(state, origin, direction, t_max, leaf))
        return false;
    ray_hit candidate;
    const block_ray ray(origin, direction);
    do {
        const auto stops = [&](const triangles_kd_tree::block& blk, int lane, float t, float b1, float b2) {
            const std::uint32_t word = blk.index[lane];
            const std::uint32_t i = triangles_kd_tree::record_of(word);
            if (!blocks(t) || !side_passes(blk, lane, direction, sides))
                return false;
            if ((word & triangles_kd_tree::may_trim_bit) == 0)
                return true;
            const rendering_triangle& record = tree.triangle(i);
            fill_hit(candidate, record, direction, t, b1, b2, sides);
            return !record.material->is_trimmed(candidate);
        };
        if (Path::visit(leaf, ray, min_distance, t_max, stops))
            return true;
    } while (tree.template next_leaf<typename Path::boxes>(state, t_max, leaf));
    return false;
}

#if PELARN_TREE_AVX2
// The queries on eight lanes: compiled for AVX2, with every call inlined into them,
// so that the eight-lane tests are compiled for it as well.
__attribute__((target("avx2"), flatten)) bool tracer_intersect_eight(const triangles_kd_tree& tree, ray_hit& hit,
                                                                    const vector& origin, const vector& direction,
                                                                    int sides, float min_distance)
{
    return tracer_intersect<tracer_eight_lanes>(tree, hit, origin, direction, sides, min_distance);
}

template <class Blocks>
__attribute__((target("avx2"), flatten)) bool tracer_any_hit_eight(const triangles_kd_tree& tree, const vector& origin,
                                                                  const vector& direction, int sides,
                                                                  float min_distance, float t_max, Blocks blocks)
{
    return tracer_any_hit<tracer_eight_lanes>(tree, origin, direction, sides, min_distance, t_max, blocks);
}
#endif

} // namespace

ray_tracer::ray_tracer(const triangles_kd_tree& tree) : tree_(tree) {}

ray_tracer::~ray_tracer() = default;

bool ray_tracer::intersect(ray_hit& hit, const vector& origin, const vector& direction, int sides,
                           rendering_scene&)
{
#if PELARN_TREE_AVX2
    if (tree_.path() == triangles_kd_tree::simd_path::eight_lanes)
        return tracer_intersect_eight(tree_, hit, origin, direction, sides, no_min_distance);
#endif
    return tracer_intersect<tracer_four_lanes>(tree_, hit, origin, direction, sides, no_min_distance);
}

bool ray_tracer::trace(ray_hit& hit, const vector& origin, const vector& direction, int sides,
                       rendering_scene& scene)
{
    hit.distance = ray_hit::no_distance;
    if (!intersect(hit, origin, direction, sides, scene))
        return false;
    const rendering_triangle& tri = *hit.triangle;
    const float b0 = 1.0f - hit.b1 - hit.b2;
    hit.normal = (tri.normal(0) * b0 + tri.normal(1) * hit.b1 + tri.normal(2) * hit.b2).get_normalized();
    return true;
}

template <class Blocks>
bool ray_tracer::any_hit(const vector& origin, const vector& direction, int sides, float t_max, Blocks blocks)
{
#if PELARN_TREE_AVX2
    if (tree_.path() == triangles_kd_tree::simd_path::eight_lanes)
        return tracer_any_hit_eight(tree_, origin, direction, sides, no_min_distance, t_max, blocks);
#endif
    return tracer_any_hit<tracer_four_lanes>(tree_, origin, direction, sides, no_min_distance, t_max, blocks);
}

bool ray_tracer::is_visible(const vector& from, const vector& to, int sides, rendering_scene&)
{
    return visible_along(from, to - from, to, sides);
}

bool ray_tracer::is_visible(const ray_hit& from, const vector& to, int sides, rendering_scene&)
{
    const vector span = to - from.point;
    return visible_along(leaving_point(from, span), span, to, sides);
}

bool ray_tracer::visible_along(const vector& start, vector span, const vector& to, int sides)
{
    const float length = span.length();
    // One root and one division: a shadow test is the renderer's most frequent query.
    if (length != 0.0f)
        span = span * (1.0f / length);
    // The nearest surface hides `to` exactly when some surface does: a nearer hit
    // only lies further from `to`. So any blocking surface ends the search, and only
    // surfaces nearer than `to` need looking at.
    const float tolerance =
        visibility_tolerance * (std::max(std::max(std::fabs(to.x), std::fabs(to.y)), std::fabs(to.z)) + length);
    return !any_hit(start, span, sides, length, [length, tolerance](float t) {
        return !(length <= t || std::fabs(t - length) < tolerance);
    });
}

bool ray_tracer::is_occluded(const vector& origin, const vector& direction, int sides, rendering_scene&)
{
    return any_hit(origin, direction, sides, ray_hit::no_distance, [](float) { return true; });
}

} // namespace pelarn
