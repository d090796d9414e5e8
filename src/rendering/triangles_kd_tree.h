// The kd-tree over all triangles of a render: built once per render, then read by
// every rendering thread at once without locks.
//
// Layout, chosen for the traversal's caches and for testing four triangles at once:
// - nodes are 8 bytes in one array, depth first, so the child below a split is the
//   next node and only the child above is stored;
// - what the ray test reads of a leaf's triangles (first corner and two edges) is
//   copied into blocks of four, coordinate by coordinate, one block after the other
//   for each leaf, so that a leaf is a few consecutive cache lines and one SIMD test
//   covers four triangles; a leaf names its first block, and the record indices of
//   its triangles sit in a parallel array, four a block (lanes past the leaf's count
//   are degenerate triangles that nothing hits);
// - the face normals, read only for a hit, stay in record order.
// A triangle listed in several leaves is copied into each: the price of never
// following an index to reach a triangle's corners.
// Nothing here is written during traversal; the per-ray state lives in `traversal`.
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/rendering_triangle.h"

namespace pelarn {

class triangles_kd_tree {
public:
    // Deepest tree built whatever depth is asked for; also the bound of the
    // traversal stack. The automatic depth stays far below it (about 36 for 2^31
    // triangles).
    static constexpr int max_depth = 64;
    // Splits in a row that send every triangle of a node to both children before the
    // node becomes a leaf all the same: each axis gets its chance, but a cluster of
    // mutually overlapping triangles no longer doubles its references down to the
    // depth limit.
    static constexpr int max_unproductive_splits = 3;
    static constexpr std::uint32_t leaf_axis = 3;

    // One 8-byte slot of the node array. An interior node holds its split and axis;
    // a leaf its triangle count and its first block of four.
    class node {
    public:
        static node interior(int axis, float split)
        {
            node n;
            std::memcpy(&n.words_[0], &split, sizeof split);
            n.words_[1] = static_cast<std::uint32_t>(axis);
            return n;
        }
        static node leaf(std::uint32_t first_block, std::uint32_t count)
        {
            node n;
            n.words_[0] = first_block;
            n.words_[1] = leaf_axis | (count << 2);
            return n;
        }

        bool is_leaf() const { return (words_[1] & 3u) == leaf_axis; }
        // 0, 1 or 2 for a split, 3 for a leaf.
        int axis() const { return static_cast<int>(words_[1] & 3u); }
        float split() const
        {
            float f;
            std::memcpy(&f, &words_[0], sizeof f);
            return f;
        }
        // Interior nodes: the child below the split is the next node. A child that
        // is an empty leaf is marked here too, so that the traversal skips it without
        // fetching it.
        std::uint32_t above_child() const { return words_[1] >> 4; }
        bool below_empty() const { return (words_[1] & below_empty_bit) != 0; }
        bool above_empty() const { return (words_[1] & above_empty_bit) != 0; }
        void set_children(std::uint32_t above_index, bool below_is_empty, bool above_is_empty)
        {
            words_[1] = (words_[1] & 3u) | (below_is_empty ? below_empty_bit : 0u) |
                        (above_is_empty ? above_empty_bit : 0u) | (above_index << 4);
        }
        // Leaves: the number of triangles and the first of their blocks.
        std::uint32_t count() const { return words_[1] >> 2; }
        std::uint32_t first_block() const { return words_[0]; }

    private:
        static constexpr std::uint32_t below_empty_bit = 4u;
        static constexpr std::uint32_t above_empty_bit = 8u;
        std::uint32_t words_[2] = {0, 0};
    };

    // Four triangles as the ray test reads them: each coordinate of the first corner
    // and of the two edges, for the four lanes.
    struct alignas(16) block {
        float p0[3][4];
        float edge1[3][4];
        float edge2[3][4];
    };

    // The triangles of one leaf: `count` record indices, and their blocks (the last
    // one padded).
    struct leaf_list {
        const block* blocks = nullptr;
        const std::uint32_t* indices = nullptr;
        std::uint32_t count = 0;
    };

    // The state of one query: not shared, never allocated.
    class traversal {
    private:
        friend class triangles_kd_tree;
        struct entry {
            std::uint32_t node;
            float t_near;
            float t_far;
        };
        float origin_[3];
        float inverse_[3];
        bool below_first_[3];
        // How far, in ray parameter, a leaf's interval is stretched at each end: the
        // rounding of split crossings and of the triangle test together stay below it,
        // so a hit lying on a split plane is found from either side.
        float slack_ = 0.0f;
        int top_ = 0;
        entry stack_[max_depth + 1];
    };

    triangles_kd_tree() = default;
    triangles_kd_tree(const triangles_kd_tree&) = delete;
    triangles_kd_tree& operator=(const triangles_kd_tree&) = delete;

    // Builds over the records, which must neither move nor change until `clear`.
    // depth <= 0 asks for the automatic depth, truncate(8 + 1.3 ln N). A node holding
    // more than `leaf_size` triangles is split where the surface-area heuristic finds
    // the cheapest plane (binned candidates on all three axes, plus the planes that
    // cut off the empty space around the node's triangles), unless no plane beats a
    // leaf. A triangle goes to every child that its part inside the node reaches into
    // (above only when that part lies on the split). Judging by the part inside the
    // node, not by the whole triangle's corners, keeps a long diagonal triangle out of
    // the many cells its bounding box crosses but it does not.
    void build(const std::vector<rendering_triangle>& triangles, const bounding_box& box, int leaf_size,
               int depth);
    // Frees every node; the tree is then empty.
    void clear();

    // True before the first build and after `clear`.
    bool empty() const { return nodes_.empty(); }
    const bounding_box& box() const { return box_; }
    int leaf_size() const { return leaf_size_; }
    // The depth limit of the last build.
    int depth() const { return depth_; }
    std::size_t triangle_count() const { return triangle_count_; }
    const rendering_triangle& triangle(std::uint32_t index) const { return triangles_[index]; }
    const vector& face_normal(std::uint32_t index) const { return normals_[index]; }
    // Depth first.
    const std::vector<node>& nodes() const { return nodes_; }
    // The record indices of a leaf's triangles, `count()` of them.
    const std::uint32_t* leaf_indices(const node& leaf) const
    {
        return leaf_indices_.data() + std::size_t(4) * leaf.first_block();
    }
    // Leaf entries over all leaves: a triangle counts once per leaf it is listed in.
    std::size_t reference_count() const { return references_; }

    // The first leaf along the ray, or false when the ray misses the tree's box or the
    // tree is empty. The ray is followed from parameter 0 up to `t_max`.
    bool first_leaf(traversal& state, const vector& origin, const vector& direction, float t_max,
                    leaf_list& leaf) const;
    // The next leaf front to back whose interval starts at or before `t_limit` (the
    // distance of the best hit so far); false when there is none.
    bool next_leaf(traversal& state, float t_limit, leaf_list& leaf) const;

private:
    struct reference;
    // The bounds of a list of references, on each axis.
    struct reference_bounds {
        float lo[3];
        float hi[3];
        reference_bounds();
        void add(const reference& r);
        void add_point(const vector& p);
    };

    void build_node(std::vector<reference>& list, const reference_bounds& bounds, const bounding_box& cell, int depth,
                    int unproductive);
    bool choose_split(const std::vector<reference>& list, const reference_bounds& bounds, const bounding_box& cell,
                      int& axis, float& split) const;
    void make_leaf(const std::vector<reference>& list);
    // The parts of a reference that crosses the plane at `split` on `axis` below and
    // above it, as bounds grown by the build tolerance: bit 0 of the result when the
    // part below is not empty, bit 1 for the part above.
    int split_reference(const reference& r, int axis, float split, reference& below, reference& above) const;
    // Down to the first leaf with triangles along the interval; false when only empty
    // leaves lie there.
    bool descend(traversal& state, std::uint32_t node_index, float t_near, float t_far, leaf_list& leaf) const;

    bounding_box box_;
    // The box the rays are clipped against: `box_` grown by a hair so that a ray
    // grazing a face, or starting on it, still enters.
    float clip_min_[3] = {0.0f, 0.0f, 0.0f};
    float clip_max_[3] = {0.0f, 0.0f, 0.0f};
    // The largest coordinate magnitude of the box: the scale of rounding errors.
    float scale_ = 0.0f;
    // How far the build lets a triangle's part reach beyond a cell: rounding in the
    // cut at a split never drops a triangle from a cell it touches.
    float build_tolerance_ = 0.0f;
    int leaf_size_ = 0;
    int depth_ = 0;
    const rendering_triangle* triangles_ = nullptr;
    std::size_t triangle_count_ = 0;
    std::size_t references_ = 0;
    std::vector<node> nodes_;
    std::vector<block> blocks_;
    std::vector<std::uint32_t> leaf_indices_;
    std::vector<vector> normals_;
    // The corners of every triangle, packed, while a build runs.
    std::vector<std::array<vector, 3>> corners_;
};

// ---- traversal, inline: it runs for every ray ------------------------------------

inline bool triangles_kd_tree::first_leaf(traversal& state, const vector& origin, const vector& direction,
                                          float t_max, leaf_list& leaf) const
{
    if (nodes_.empty())
        return false;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    float t_near = 0.0f;
    float t_far = t_max;
    float origin_scale = scale_;
    for (int a = 0; a < 3; ++a) {
        state.origin_[a] = o[a];
        state.inverse_[a] = 1.0f / d[a];
        // A ray starting on a split plane belongs on the side it heads to; one lying in
        // the plane belongs above, where the triangles in the plane are listed.
        state.below_first_[a] = d[a] < 0.0f;
        origin_scale = std::fmax(origin_scale, std::fabs(o[a]));
        if (d[a] == 0.0f) {
            if (!(o[a] >= clip_min_[a] && o[a] <= clip_max_[a]))
                return false;
            continue;
        }
        float t0 = (clip_min_[a] - o[a]) * state.inverse_[a];
        float t1 = (clip_max_[a] - o[a]) * state.inverse_[a];
        if (t0 > t1) {
            const float t = t0;
            t0 = t1;
            t1 = t;
        }
        if (t0 > t_near)
            t_near = t0;
        if (t1 < t_far)
            t_far = t1;
    }
    if (!(t_far >= t_near))
        return false;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // 2^-14 of the scene's scale, in units of the ray parameter.
    state.slack_ = origin_scale * 6.1035156e-5f / length;
    state.top_ = 0;
    return descend(state, 0, t_near, t_far, leaf) || next_leaf(state, t_max, leaf);
}

inline bool triangles_kd_tree::next_leaf(traversal& state, float t_limit, leaf_list& leaf) const
{
    while (state.top_ > 0) {
        const traversal::entry& e = state.stack_[--state.top_];
        // Pending entries start roughly in order, so one beyond the best hit is
        // dropped without ending the loop: a slightly nearer one may lie beneath it.
        if (e.t_near > t_limit)
            continue;
        if (descend(state, e.node, e.t_near, e.t_far, leaf))
            return true;
    }
    return false;
}

inline bool triangles_kd_tree::descend(traversal& state, std::uint32_t node_index, float t_near, float t_far,
                                       leaf_list& leaf) const
{
    const node* nodes = nodes_.data();
    const float slack = state.slack_;
    for (;;) {
        const node& n = nodes[node_index];
        const int axis = n.axis();
        if (axis == static_cast<int>(leaf_axis)) {
            leaf.count = n.count();
            leaf.blocks = blocks_.data() + n.first_block();
            leaf.indices = leaf_indices_.data() + std::size_t(4) * n.first_block();
            return leaf.count != 0;
        }
        const float o = state.origin_[axis];
        const float split = n.split();
        const bool below_first = o < split || (o == split && state.below_first_[axis]);
        const std::uint32_t below = node_index + 1;
        const std::uint32_t above = n.above_child();
        const std::uint32_t near_child = below_first ? below : above;
        const std::uint32_t far_child = below_first ? above : below;
        const bool near_empty = below_first ? n.below_empty() : n.above_empty();
        const bool far_empty = below_first ? n.above_empty() : n.below_empty();
        // Infinite when the ray runs parallel to the plane; not a number when it also
        // lies in it, and then it never crosses.
        const float t_split = (split - o) * state.inverse_[axis];
        // Whether the ray reaches the far side within its interval, and whether it is
        // there already.
        const bool crosses = t_split > 0.0f && t_split - slack <= t_far;
        const bool past = crosses && t_split + slack < t_near;
        const bool visit_near = !past && !near_empty;
        const bool visit_far = crosses && !far_empty;
        if (!visit_near && !visit_far)
            return false; // only empty space lies along the ray here
        // Choices by selection rather than by branches, which the ray's course makes
        // unpredictable: the far side is written to the stack every time but kept
        // only when both sides are visited.
        traversal::entry& e = state.stack_[state.top_];
        e.node = far_child;
        e.t_near = t_split - slack;
        e.t_far = t_far;
        state.top_ += static_cast<int>(visit_near & visit_far);
        const float clipped_far = crosses && t_split + slack < t_far ? t_split + slack : t_far;
        const float raised_near = t_split - slack > t_near ? t_split - slack : t_near;
        t_far = visit_near ? clipped_far : t_far;
        t_near = visit_near ? t_near : raised_near;
        node_index = visit_near ? near_child : far_child;
    }
}

} // namespace pelarn
