#include "rendering/triangles_kd_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "rendering/rendering_triangle.h"
#include "util/error.h"

namespace pelarn {

namespace {

// Node fields keep child indices in 28 bits.
constexpr std::size_t max_index = (std::size_t(1) << 28) - 1;
// How much the clip box outgrows the tree's box, relative to the box's scale.
constexpr float clip_margin = 3.8146973e-6f; // 2^-18
// How far a triangle's part may reach beyond a cell, relative to the box's scale.
constexpr float build_margin = 9.5367432e-7f; // 2^-20

float box_min(const bounding_box& b, int axis)
{
    return axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z;
}

float box_max(const bounding_box& b, int axis)
{
    return axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z;
}

void set_box_min(bounding_box& b, int axis, float v)
{
    (axis == 0 ? b.min_x : axis == 1 ? b.min_y : b.min_z) = v;
}

void set_box_max(bounding_box& b, int axis, float v)
{
    (axis == 0 ? b.max_x : axis == 1 ? b.max_y : b.max_z) = v;
}

template <class Node>
bool is_empty_leaf(const Node& n)
{
    return n.is_leaf() && n.count() == 0;
}

} // namespace

// A triangle as the build sees it in one node: its index and the bounds of its part
// inside the node (a little generous, never too small).
struct triangles_kd_tree::reference {
    std::uint32_t index;
    float lo[3];
    float hi[3];
};

triangles_kd_tree::reference_bounds::reference_bounds()
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<float>::infinity();
        hi[a] = -std::numeric_limits<float>::infinity();
    }
}

void triangles_kd_tree::reference_bounds::add(const reference& r)
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], r.lo[a]);
        hi[a] = std::max(hi[a], r.hi[a]);
    }
}

void triangles_kd_tree::reference_bounds::add_point(const vector& p)
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
    }
}

void triangles_kd_tree::build(const std::vector<rendering_triangle>& triangles, const bounding_box& box,
                              int leaf_size, int depth)
{
    clear();
    const std::size_t n = triangles.size();
    if (n > max_index)
        PELARN_THROW(std::overflow_error, "too many triangles for the kd-tree");
    box_ = box;
    leaf_size_ = leaf_size;
    triangles_ = triangles.data();
    triangle_count_ = n;
    if (depth <= 0)
        depth = n == 0 ? 0 : static_cast<int>(8.0 + 1.3 * std::log(static_cast<double>(n)));
    depth_ = std::min(depth, max_depth);

    scale_ = 0.0f;
    for (int a = 0; a < 3; ++a)
        scale_ = std::max({scale_, std::fabs(box_min(box, a)), std::fabs(box_max(box, a))});
    const float margin = scale_ > 0.0f ? scale_ * clip_margin : 1e-30f;
    build_tolerance_ = scale_ * build_margin;
    for (int a = 0; a < 3; ++a) {
        clip_min_[a] = box_min(box, a) - margin;
        clip_max_[a] = box_max(box, a) + margin;
    }

    normals_.resize(n);
    corners_.resize(n);
    std::vector<reference> all(n);
    reference_bounds bounds;
    for (std::size_t i = 0; i < n; ++i) {
        const rendering_triangle& t = triangles[i];
        normals_[i] = t.face_normal;
        corners_[i] = {t.positions[0], t.positions[1], t.positions[2]};
        reference& r = all[i];
        r.index = static_cast<std::uint32_t>(i);
        for (int a = 0; a < 3; ++a) {
            r.lo[a] = std::min({t.positions[0][a], t.positions[1][a], t.positions[2][a]});
            r.hi[a] = std::max({t.positions[0][a], t.positions[1][a], t.positions[2][a]});
        }
        bounds.add(r);
    }
    build_node(all, bounds, box, depth_, 0);
    std::vector<std::array<vector, 3>>().swap(corners_);
    nodes_.shrink_to_fit();
    blocks_.shrink_to_fit();
    leaf_indices_.shrink_to_fit();
}

void triangles_kd_tree::clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    leaf_indices_.clear();
    leaf_indices_.shrink_to_fit();
    normals_.clear();
    normals_.shrink_to_fit();
    triangles_ = nullptr;
    triangle_count_ = 0;
    references_ = 0;
}

namespace {

// Costs of the surface-area heuristic, in units of one triangle test: a traversal
// step costs less than a test, and a split that leaves one side empty is favoured so
// that empty space around the geometry is cut off early.
// A test covers four triangles at once, so the intersection cost counts blocks of four.
constexpr float sah_traversal_cost = 1.0f;
constexpr float sah_intersection_cost = 1.5f;
constexpr float sah_empty_factor = 0.8f;
// Candidate planes per axis: the bounds of a node's triangles are cut into at most
// this many bins, and the planes between bins and at both ends of the bounds are
// costed.
constexpr int sah_bins = 32;

float kd_blocks_of(float count)
{
    return std::ceil(count * 0.25f);
}

float kd_half_area(float dx, float dy, float dz)
{
    return dx * dy + dy * dz + dz * dx;
}

} // namespace

// The cheapest split of a node by the binned surface-area heuristic, or false when
// none beats making the node a leaf.
bool triangles_kd_tree::choose_split(const std::vector<reference>& list, const reference_bounds& bounds,
                                     const bounding_box& cell, int& axis_out, float& split_out) const
{
    const float extent[3] = {cell.max_x - cell.min_x, cell.max_y - cell.min_y, cell.max_z - cell.min_z};
    const float area = kd_half_area(extent[0], extent[1], extent[2]);
    if (!(area > 0.0f))
        return false;
    const float n = static_cast<float>(list.size());
    float best_cost = sah_intersection_cost * kd_blocks_of(n);
    // A cost is compared, never reported: a product in place of a division per plane.
    const float cost_per_area = sah_intersection_cost / area;
    // Small nodes get fewer planes: costing them outweighs binning their few triangles.
    const int bins = list.size() < 16 ? sah_bins / 4 : list.size() < 64 ? sah_bins / 2 : sah_bins;
    bool found = false;
    // The bounds of the triangles, clamped to the cell, come with the list (the walk
    // that made it took them); one walk for the bins of all three axes: the list is the
    // build's largest data.
    float lo[3];
    float hi[3];
    float scale[3];
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = std::max(std::min(box_max(cell, axis), bounds.lo[axis]), box_min(cell, axis));
        hi[axis] = std::min(std::max(box_min(cell, axis), bounds.hi[axis]), box_max(cell, axis));
        // 0 puts everything in the first bin of an axis whose bins are not costed.
        scale[axis] = hi[axis] > lo[axis] ? static_cast<float>(bins) / (hi[axis] - lo[axis]) : 0.0f;
    }
    int starts[3][sah_bins] = {};
    int ends[3][sah_bins] = {};
    auto bin_of = [&](int axis, float x) {
        const int b = static_cast<int>((x - lo[axis]) * scale[axis]);
        return b < 0 ? 0 : b >= bins ? bins - 1 : b;
    };
    for (const reference& r : list) {
        for (int axis = 0; axis < 3; ++axis) {
            ++starts[axis][bin_of(axis, r.lo[axis])];
            ++ends[axis][bin_of(axis, r.hi[axis])];
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float cell_lo = box_min(cell, axis);
        const float cell_hi = box_max(cell, axis);
        if (!(cell_hi > cell_lo))
            continue;
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        // The area of a child depends on its length along the axis only.
        const float side = extent[u] * extent[v];
        const float around = extent[u] + extent[v];
        auto cost_at = [&](float plane, float below_count, float above_count) {
            const float below_area = side + (plane - cell_lo) * around;
            const float above_area = side + (cell_hi - plane) * around;
            const float weighted = below_area * kd_blocks_of(below_count) + above_area * kd_blocks_of(above_count);
            float c = sah_traversal_cost + cost_per_area * weighted;
            if (below_count == 0.0f || above_count == 0.0f)
                c *= sah_empty_factor;
            return c;
        };
        auto consider = [&](float plane, float below_count, float above_count) {
            if (!(plane > cell_lo && plane < cell_hi))
                return;
            const float c = cost_at(plane, below_count, above_count);
            if (c < best_cost) {
                best_cost = c;
                axis_out = axis;
                split_out = plane;
                found = true;
            }
        };
        // Empty space below and above the triangles: every triangle lies on or above
        // the lower plane, and strictly below the upper one.
        consider(lo[axis], 0.0f, n);
        consider(std::nextafter(hi[axis], cell_hi), n, 0.0f);
        if (!(hi[axis] > lo[axis]))
            continue;
        // Plane i lies between bins i - 1 and i: below it whatever starts in a lower
        // bin, above it whatever ends in bin i or higher.
        int below = 0;
        int above = static_cast<int>(list.size());
        const float step = (hi[axis] - lo[axis]) / static_cast<float>(bins);
        for (int i = 1; i < bins; ++i) {
            below += starts[axis][i - 1];
            above -= ends[axis][i - 1];
            consider(lo[axis] + step * static_cast<float>(i), static_cast<float>(below), static_cast<float>(above));
        }
    }
    return found;
}

void triangles_kd_tree::build_node(std::vector<reference>& list, const reference_bounds& bounds,
                                   const bounding_box& cell, int depth, int unproductive)
{
    int axis = 0;
    float split = 0.0f;
    if (depth > 0 && list.size() > static_cast<std::size_t>(std::max(leaf_size_, 0)) &&
        choose_split(list, bounds, cell, axis, split)) {
        bounding_box below_cell = cell;
        set_box_max(below_cell, axis, split);
        bounding_box above_cell = cell;
        set_box_min(above_cell, axis, split);
        // Counted first, so that each side is allocated once.
        std::size_t below_most = 0;
        std::size_t above_most = 0;
        for (const reference& r : list) {
            below_most += r.lo[axis] < split;
            above_most += !(r.hi[axis] < split);
        }
        std::vector<reference> above;
        std::vector<reference> below;
        above.reserve(above_most);
        below.reserve(below_most);
        reference_bounds above_bounds;
        reference_bounds below_bounds;
        const auto put = [](std::vector<reference>& side, reference_bounds& side_bounds, const reference& r) {
            side.push_back(r);
            side_bounds.add(r);
        };
        for (const reference& r : list) {
            if (r.lo[axis] >= split) {
                put(above, above_bounds, r);
            } else if (r.hi[axis] < split) {
                put(below, below_bounds, r);
            } else {
                reference below_part;
                reference above_part;
                const int sides = split_reference(r, axis, split, below_part, above_part);
                if (sides & 1)
                    put(below, below_bounds, below_part);
                if (sides & 2)
                    put(above, above_bounds, above_part);
            }
        }
        const bool separates = above.size() < list.size() || below.size() < list.size();
        const int next_unproductive = separates ? 0 : unproductive + 1;
        if (next_unproductive <= max_unproductive_splits) {
            std::vector<reference>().swap(list);
            const std::size_t index = nodes_.size();
            if (index >= max_index)
                PELARN_THROW(std::overflow_error, "too many kd-tree nodes");
            nodes_.push_back(node::interior(axis, split));
            build_node(below, below_bounds, below_cell, depth - 1, next_unproductive);
            const bool below_empty = nodes_.size() == index + 2 && is_empty_leaf(nodes_.back());
            const auto above_index = static_cast<std::uint32_t>(nodes_.size());
            build_node(above, above_bounds, above_cell, depth - 1, next_unproductive);
            const bool above_empty = nodes_.size() == above_index + 1u && is_empty_leaf(nodes_.back());
            nodes_[index].set_children(above_index, below_empty, above_empty);
            return;
        }
    }
    make_leaf(list);
}

int triangles_kd_tree::split_reference(const reference& r, int axis, float split, reference& below,
                                       reference& above) const
{
    // The triangle cut by the plane alone: the bounds of its corners on each side and
    // of the points where its edges cross the plane, within the reference's bounds.
    // One cut for both sides, where clipping against each child's cell would run up to
    // six cuts per side; the bounds come out a little looser where the triangle also
    // leaves the cell through another face, which costs tests but never drops a hit.
    const vector* p = corners_[r.index].data();
    reference_bounds sides[2];
    for (int k = 0; k < 3; ++k) {
        const float c = p[k][axis];
        const vector& a = p[k];
        const vector& b = p[(k + 1) % 3];
        if (c <= split)
            sides[0].add_point(a);
        if (c >= split)
            sides[1].add_point(a);
        const float d = b[axis];
        if ((c < split && d > split) || (c > split && d < split)) {
            const float f = (split - c) / (d - c);
            vector q = a + (b - a) * f;
            q[axis] = split;
            sides[0].add_point(q);
            sides[1].add_point(q);
        }
    }
    // The crossing points are rounded: both sides are widened by the tolerance.
    int result = 0;
    reference* parts[2] = {&below, &above};
    for (int side = 0; side < 2; ++side) {
        reference& part = *parts[side];
        part.index = r.index;
        bool empty = false;
        for (int a = 0; a < 3; ++a) {
            part.lo[a] = std::max(r.lo[a], sides[side].lo[a] - build_tolerance_);
            part.hi[a] = std::min(r.hi[a], sides[side].hi[a] + build_tolerance_);
            empty = empty || !(part.lo[a] <= part.hi[a]);
        }
        if (!empty)
            result |= 1 << side;
    }
    return result;
}

void triangles_kd_tree::make_leaf(const std::vector<reference>& list)
{
    if (nodes_.size() + 1 > max_index)
        PELARN_THROW(std::overflow_error, "too many kd-tree nodes");
    const auto count = static_cast<std::uint32_t>(list.size());
    const std::size_t first = blocks_.size();
    if (count > 0 && first + (count + 3) / 4 > std::numeric_limits<std::uint32_t>::max())
        PELARN_THROW(std::overflow_error, "too many kd-tree leaf entries");
    references_ += count;
    nodes_.push_back(node::leaf(count == 0 ? 0u : static_cast<std::uint32_t>(first), count));
    for (std::uint32_t k = 0; k < count; k += 4) {
        // Unused lanes stay all zero: a triangle without area, which every ray misses.
        // Filled where it stays, so that no just-written copy is read back.
        block& b = blocks_.emplace_back();
        for (std::uint32_t lane = 0; lane < 4; ++lane) {
            const std::uint32_t index = k + lane < count ? list[k + lane].index : 0u;
            leaf_indices_.push_back(index);
            if (k + lane >= count)
                continue;
            // From the packed corners, a third the size of the records: the edges
            // are the records' own, computed alike.
            const std::array<vector, 3>& p = corners_[index];
            const vector edge1 = p[1] - p[0];
            const vector edge2 = p[2] - p[0];
            for (int a = 0; a < 3; ++a) {
                b.p0[a][lane] = p[0][a];
                b.edge1[a][lane] = edge1[a];
                b.edge2[a][lane] = edge2[a];
            }
        }
    }
}

} // namespace pelarn
