// The nearest-hit and visibility queries of one rendering thread over the shared
// kd-tree. Each `rendering_scene` owns one tracer; the tree is only read.
//
// A query finds the nearest triangle whose hit lies beyond the rounding error of its
// distance and within the hit record's distance; of two at exactly the same distance the later record
// wins. The answer does not depend on how the tree happens to split the scene: a hit
// found in one leaf is kept while nearer leaves may still hold a nearer one, and the
// search ends only when every leaf left starts beyond it.
//
// A triangle listed in several leaves is simply tested again in each: a query keeps
// no per-triangle marks, so the tracers of different threads share nothing but the
// read-only tree, and a thread needs no mark array as large as the scene (measured:
// such marks saved a few instructions a ray but cost more cache misses than that).
#pragma once
#include <cmath>

#include "core/vector.h"
#include "rendering/ray_hit.h"

namespace pelarn {

class rendering_scene;
class triangles_kd_tree;

class ray_tracer {
public:
    // Side masks: front faces are met against their face normal
    // (dot(face_normal, direction) <= 0), back faces along it.
    static constexpr int front_faces = 1;
    static constexpr int back_faces = 2;
    static constexpr int both_faces = 3;
    // A shadow test toward a point counts a surface this close to the point as the
    // point's own, as a share of the lengths the test works with (the point's
    // largest coordinate and the distance to it): the share of them that rounding can
    // move a point on a surface, with room to spare, and far less than any detail a
    // scene shows.
    static constexpr float visibility_tolerance = 0x1p-21f;

    // How near the start a hit may lie follows each hit, not the scene: a query
    // keeps every hit beyond the rounding error of its own distance (block_ray.h),
    // and a ray that leaves a surface starts at `leaving_point`, just off it.
    explicit ray_tracer(const triangles_kd_tree& tree);
    ray_tracer(const ray_tracer&) = delete;
    ray_tracer& operator=(const ray_tracer&) = delete;
    virtual ~ray_tracer();

    const triangles_kd_tree& tree() const { return tree_; }

    // The scene is the calling thread's; the queries take nothing from it today.
    // The nearest hit up to `hit.distance` (the caller sets it; ray_hit::no_distance
    // for an unbounded query) among the faces `sides` lets through; fills `hit` and
    // returns true, or leaves `hit` as it was and returns false. A surface whose
    // material trims it away at the hit point lets the ray pass.
    bool intersect(ray_hit& hit, const vector& origin, const vector& direction, int sides,
                   rendering_scene& scene);
    // An unbounded `intersect` from a fresh distance; on a hit also the shading normal.
    bool trace(ray_hit& hit, const vector& origin, const vector& direction, int sides, rendering_scene& scene);
    // True when nothing lies between the two points, a surface within the
    // `visibility_tolerance` share of `to` not counting.
    bool is_visible(const vector& from, const vector& to, int sides, rendering_scene& scene);
    // The same from the surface of `from`: the ray starts at its `leaving_point` toward
    // `to` and is aimed from its point, so the direction does not wait for the start.
    bool is_visible(const ray_hit& from, const vector& to, int sides, rendering_scene& scene);
    // True when the ray meets any surface.
    bool is_occluded(const vector& origin, const vector& direction, int sides, rendering_scene& scene);

private:
    // Whether any untrimmed surface lies along the ray at a distance for which
    // `blocks` holds (distances beyond `t_max` are never looked at).
    template <class Blocks>
    bool any_hit(const vector& origin, const vector& direction, int sides, float t_max, Blocks blocks);
    // `is_visible` of `to` along `span` (to less the point the ray is aimed from) from
    // `start`.
    bool visible_along(const vector& start, vector span, const vector& to, int sides);

    const triangles_kd_tree& tree_;
};

// Where a ray leaving the surface of `hit` along `direction` starts: the hit point
// moved off the surface, to the side the ray leaves on, by the bound of the point's
// rounding error (`ray_hit::leave_offset`, which grows with the magnitudes of the hit
// triangle's corners, so with both where the triangle lies and how large it is). A
// ray from there does not meet that surface again at its start, and it meets every
// other surface that is farther from the point than that bound. The hit point itself
// for a record that did not come from a query.
// Inline: every shadow ray starts here, and the point it returns goes straight on to
// the tracer.
inline vector leaving_point(const ray_hit& hit, const vector& direction)
{
    // The side by a sign, not a branch: it follows the rays' random directions.
    return hit.point + hit.leave_offset * std::copysign(1.0f, dot_product(hit.leave_offset, direction));
}

} // namespace pelarn
