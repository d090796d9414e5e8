#include "rendering/triangles_kd_tree.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#include "materials/rendering_material.h"
#include "rendering/rendering_triangle.h"
#include "util/error.h"

namespace pelarn {

namespace {

// Node references keep 31 bits, and so do first blocks.
constexpr std::size_t bvh_max_index = (std::size_t(1) << 31) - 1;
static_assert(triangles_kd_tree::may_trim_bit > bvh_max_index, "record indices leave the flag bit free");

// Costs of the surface-area heuristic, in units of one test of a block of four
// triangles: the cost of a side is its box's area times its blocks.
constexpr int bvh_bins = 32;

float bvh_half_area(const float lo[3], const float hi[3])
{
    const float dx = hi[0] - lo[0];
    const float dy = hi[1] - lo[1];
    const float dz = hi[2] - lo[2];
    return dx * dy + dy * dz + dz * dx;
}

float bvh_blocks_of(std::size_t count)
{
    return static_cast<float>((count + 3) / 4);
}

// Bounds on three axes, growing from empty. A coordinate that is not a number is
// left out: such a triangle never hits, so no box has to reach it.
struct bvh_bounds {
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};

    void add(const float plo[3], const float phi[3])
    {
        for (int a = 0; a < 3; ++a) {
            lo[a] = plo[a] < lo[a] ? plo[a] : lo[a];
            hi[a] = phi[a] > hi[a] ? phi[a] : hi[a];
        }
    }
    void add(const bvh_bounds& b) { add(b.lo, b.hi); }
    bool is_empty() const { return !(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2]); }
    float half_area() const { return is_empty() ? 0.0f : bvh_half_area(lo, hi); }
};

} // namespace

// The build's working data: one box per triangle, reordered in place as groups are
// split, and the groups' bounds.
struct triangles_kd_tree::build_state {
    struct prim {
        float lo[3];
        std::uint32_t index;
        float hi[3];
        // Twice the box's centre on each axis, the binning key.
        float centre(int a) const { return lo[a] + hi[a]; }
    };
    // A run of `prims` with the bounds of its boxes and of their centres.
    struct group {
        std::size_t begin = 0;
        std::size_t end = 0;
        bvh_bounds box;
        bvh_bounds centres;
        std::size_t size() const { return end - begin; }
    };

    std::vector<prim> prims;

    // The bin of a centre: the run of bins along an axis spans the group's centres;
    // not-a-number goes to the first.
    static int bin_of(float centre, float lo, float scale)
    {
        const float f = (centre - lo) * scale;
        if (!(f > 0.0f))
            return 0;
        return f >= static_cast<float>(bvh_bins - 1) ? bvh_bins - 1 : static_cast<int>(f);
    }

    // The cheapest plane between bins on any axis for `g`: the axis (-1 when all
    // centres fall in one bin), the first bin above the plane, and the cost, the sum
    // over both sides of box area times blocks.
    struct plane {
        int axis = -1;
        int bin = 0;
        float scale = 0.0f;
        float cost = std::numeric_limits<float>::infinity();
    };

    plane find_plane(const group& g) const
    {
        struct bin {
            bvh_bounds box;
            std::size_t count = 0;
        };
        bin bins[3][bvh_bins];
        float scale[3];
        for (int a = 0; a < 3; ++a) {
            const float extent = g.centres.hi[a] - g.centres.lo[a];
            // Slightly under bvh_bins / extent, so that the highest centre lands in
            // the last bin and not past it.
            scale[a] = extent > 0.0f && std::isfinite(extent) ? static_cast<float>(bvh_bins) * 0.99999f / extent : 0.0f;
        }
        for (std::size_t i = g.begin; i < g.end; ++i) {
            const prim& p = prims[i];
            for (int a = 0; a < 3; ++a) {
                bin& b = bins[a][bin_of(p.centre(a), g.centres.lo[a], scale[a])];
                b.box.add(p.lo, p.hi);
                ++b.count;
            }
        }
        float best_cost = std::numeric_limits<float>::infinity();
        int best_axis = -1;
        int best_plane = 0;
        for (int a = 0; a < 3; ++a) {
            if (scale[a] == 0.0f)
                continue;
            // Areas and counts to the right of each plane, swept from the top.
            float right_area[bvh_bins];
            std::size_t right_count[bvh_bins];
            bvh_bounds acc;
            std::size_t count = 0;
            for (int i = bvh_bins - 1; i > 0; --i) {
                acc.add(bins[a][i].box);
                count += bins[a][i].count;
                right_area[i] = acc.half_area();
                right_count[i] = count;
            }
            bvh_bounds left_acc;
            std::size_t left_count = 0;
            for (int i = 1; i < bvh_bins; ++i) {
                left_acc.add(bins[a][i - 1].box);
                left_count += bins[a][i - 1].count;
                if (left_count == 0 || right_count[i] == 0)
                    continue;
                const float cost = left_acc.half_area() * bvh_blocks_of(left_count) +
                                   right_area[i] * bvh_blocks_of(right_count[i]);
                if (cost < best_cost) {
                    best_cost = cost;
                    best_axis = a;
                    best_plane = i;
                }
            }
        }
        plane best;
        if (best_axis >= 0) {
            best.axis = best_axis;
            best.bin = best_plane;
            best.scale = scale[best_axis];
            best.cost = best_cost;
        }
        return best;
    }

    // Whether the surface-area heuristic would rather test `g`'s triangles than split
    // them: a split costs a box test (counted as one block) over the whole group's
    // area, plus its sides. A group of one block or less is always a leaf.
    bool prefers_leaf(const group& g) const
    {
        if (g.size() <= 4)
            return true;
        const float area = g.box.half_area();
        const float leaf_cost = area * bvh_blocks_of(g.size());
        const plane p = find_plane(g);
        return !(area + p.cost < leaf_cost);
    }

    // Splits `g` in two at its cheapest plane, or into equal halves by count when
    // all centres fall in one bin. False for a group of one.
    bool split(const group& g, group& left, group& right)
    {
        if (g.size() < 2)
            return false;
        const plane p = find_plane(g);
        left = group();
        right = group();
        std::size_t mid;
        if (p.axis >= 0) {
            const int best_axis = p.axis;
            const float lo = g.centres.lo[best_axis];
            const float s = p.scale;
            const int best_plane = p.bin;
            auto first = prims.begin() + static_cast<std::ptrdiff_t>(g.begin);
            auto last = prims.begin() + static_cast<std::ptrdiff_t>(g.end);
            const auto it = std::partition(first, last, [&](const prim& q) {
                return bin_of(q.centre(best_axis), lo, s) < best_plane;
            });
            mid = static_cast<std::size_t>(it - prims.begin());
        } else {
            mid = g.begin + g.size() / 2;
        }
        left.begin = g.begin;
        left.end = mid;
        right.begin = mid;
        right.end = g.end;
        for (group* side : {&left, &right}) {
            for (std::size_t i = side->begin; i < side->end; ++i) {
                const prim& p = prims[i];
                side->box.add(p.lo, p.hi);
                const float c[3] = {p.centre(0), p.centre(1), p.centre(2)};
                side->centres.add(c, c);
            }
        }
        return true;
    }
};

void triangles_kd_tree::build(const std::vector<rendering_triangle>& triangles, const bounding_box& box,
                              int leaf_size, int depth)
{
    clear();
    const std::size_t n = triangles.size();
    if (n > bvh_max_index)
        PELARN_THROW(std::overflow_error, "too many triangles for the ray-tracing tree");
    box_ = box;
    leaf_size_ = leaf_size;
    triangles_ = triangles.data();
    triangle_count_ = n;
    if (depth <= 0)
        depth = n == 0 ? 0 : static_cast<int>(8.0 + 1.3 * std::log(static_cast<double>(n)));
    depth_ = std::min(depth, max_depth);
    const std::size_t most_in_leaf = static_cast<std::size_t>(std::max(leaf_size, 1));

    scale_ = std::max({std::fabs(box.min_x), std::fabs(box.min_y), std::fabs(box.min_z), std::fabs(box.max_x),
                       std::fabs(box.max_y), std::fabs(box.max_z)});

    normals_.resize(n);
    build_state state;
    state.prims.resize(n);
    build_state::group root;
    root.begin = 0;
    root.end = n;
    for (std::size_t i = 0; i < n; ++i) {
        const rendering_triangle& t = triangles[i];
        normals_[i] = t.face_normal;
        build_state::prim& p = state.prims[i];
        p.index = static_cast<std::uint32_t>(i);
        for (int a = 0; a < 3; ++a) {
            p.lo[a] = std::min({t.positions[0][a], t.positions[1][a], t.positions[2][a]});
            p.hi[a] = std::max({t.positions[0][a], t.positions[1][a], t.positions[2][a]});
        }
        root.box.add(p.lo, p.hi);
        const float c[3] = {p.centre(0), p.centre(1), p.centre(2)};
        root.centres.add(c, c);
    }
    // Leaves of one block each, nodes of about three leaves each.
    nodes_.reserve(n / 10 + 1);
    blocks_.reserve(n / 3 + 1);

    // A leaf: the group's triangles, copied into blocks in their build order.
    const auto make_leaf = [&](const build_state::group& g, std::uint32_t& ref, std::uint32_t& count) {
        const std::size_t first = blocks_.size();
        if (first + (g.size() + 3) / 4 > bvh_max_index)
            PELARN_THROW(std::overflow_error, "too many leaf entries in the ray-tracing tree");
        ref = leaf_bit | static_cast<std::uint32_t>(first);
        count = static_cast<std::uint32_t>(g.size());
        references_ += g.size();
        for (std::size_t k = 0; k < g.size(); k += 4) {
            // Unused lanes stay all zero: a triangle without area, which every ray
            // misses. Filled where it stays, so that no just-written copy is read back.
            block& b = blocks_.emplace_back();
            for (std::size_t lane = 0; lane < 4; ++lane) {
                const bool used = k + lane < g.size();
                b.index[lane] = 0;
                if (!used)
                    continue;
                const std::uint32_t index = state.prims[g.begin + k + lane].index;
                const rendering_triangle& t = triangles[index];
                b.index[lane] = index | (t.material && t.material->may_trim() ? may_trim_bit : 0u);
                for (int a = 0; a < 3; ++a) {
                    b.p0[a][lane] = t.positions[0][a];
                    b.edge1[a][lane] = t.edge1[a];
                    b.edge2[a][lane] = t.edge2[a];
                }
            }
        }
    };

    // Depth first: a node's slot is taken before its children are built, so the root
    // is node 0 and a subtree's nodes and blocks lie together.
    const auto build_node = [&](const build_state::group& g, int level, auto& self) -> std::uint32_t {
        const std::size_t index = nodes_.size();
        if (index >= bvh_max_index)
            PELARN_THROW(std::overflow_error, "too many nodes in the ray-tracing tree");
        nodes_.emplace_back();
        build_state::group children[4];
        // Children settled as leaves: those the heuristic would not split.
        bool settled[4] = {false, false, false, false};
        int count = 0;
        children[count++] = g;
        // Split the child with the largest box among those that are not to be leaves
        // until there are four. A child small enough for a leaf is asked the
        // heuristic first.
        while (count < 4) {
            int pick = -1;
            float pick_area = -1.0f;
            for (int k = 0; k < count; ++k) {
                if (settled[k])
                    continue;
                if (children[k].size() <= most_in_leaf && state.prefers_leaf(children[k])) {
                    settled[k] = true;
                    continue;
                }
                const float area = children[k].box.half_area();
                if (pick < 0 || area > pick_area) {
                    pick = k;
                    pick_area = area;
                }
            }
            if (pick < 0)
                break;
            build_state::group left;
            build_state::group right;
            if (!state.split(children[pick], left, right))
                break;
            children[pick] = left;
            children[count++] = right;
        }
        node filled;
        for (int k = 0; k < 4; ++k) {
            for (int a = 0; a < 3; ++a) {
                filled.bounds[2 * a][k] = std::numeric_limits<float>::infinity();
                filled.bounds[2 * a + 1][k] = -std::numeric_limits<float>::infinity();
            }
            filled.child[k] = leaf_bit;
            filled.count[k] = 0;
        }
        nodes_[index] = filled;
        for (int k = 0; k < count; ++k) {
            const build_state::group& c = children[k];
            std::uint32_t ref = leaf_bit;
            std::uint32_t leaf_count = 0;
            const bool leaf = settled[k] || level + 1 >= depth_ ||
                              (c.size() <= most_in_leaf && state.prefers_leaf(c));
            if (c.size() > 0 && leaf)
                make_leaf(c, ref, leaf_count);
            else if (c.size() > 0)
                ref = self(c, level + 1, self);
            node& dst = nodes_[index];
            dst.child[k] = ref;
            dst.count[k] = leaf_count;
            if (c.size() > 0 && !c.box.is_empty()) {
                for (int a = 0; a < 3; ++a) {
                    dst.bounds[2 * a][k] = c.box.lo[a];
                    dst.bounds[2 * a + 1][k] = c.box.hi[a];
                }
            }
        }
        return static_cast<std::uint32_t>(index);
    };
    build_node(root, 0, build_node);
    nodes_.shrink_to_fit();
    blocks_.shrink_to_fit();
}

void triangles_kd_tree::clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    normals_.clear();
    normals_.shrink_to_fit();
    triangles_ = nullptr;
    triangle_count_ = 0;
    references_ = 0;
}

std::size_t triangles_kd_tree::memory_bytes() const
{
    return nodes_.capacity() * sizeof(node) + blocks_.capacity() * sizeof(block) +
           normals_.capacity() * sizeof(vector);
}

} // namespace pelarn
