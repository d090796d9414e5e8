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

template <class Reference>
Reference narrowed(const Reference& whole, Reference part)
{
    for (int a = 0; a < 3; ++a) {
        part.lo[a] = std::max(part.lo[a], whole.lo[a]);
        part.hi[a] = std::min(part.hi[a], whole.hi[a]);
    }
    return part;
}

} // namespace

// A triangle as the build sees it in one node: its index and the bounds of its part
// inside the node (a little generous, never too small).
struct triangles_kd_tree::reference {
    std::uint32_t index;
    float lo[3];
    float hi[3];
};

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
    }
    build_node(all, box, depth_, 0);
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
// Candidate planes per axis: the bounds of a node's triangles are cut into this many
// bins, and the planes between bins and at both ends of the bounds are costed.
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
bool triangles_kd_tree::choose_split(const std::vector<reference>& list, const bounding_box& cell, int& axis_out,
                                     float& split_out) const
{
    const float extent[3] = {cell.max_x - cell.min_x, cell.max_y - cell.min_y, cell.max_z - cell.min_z};
    const float area = kd_half_area(extent[0], extent[1], extent[2]);
    if (!(area > 0.0f))
        return false;
    const float n = static_cast<float>(list.size());
    float best_cost = sah_intersection_cost * kd_blocks_of(n);
    bool found = false;
    // One walk for the bounds of the triangles on all three axes, clamped to the cell,
    // and one for the bins of all three: the list is the build's largest data.
    float lo[3];
    float hi[3];
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = box_max(cell, axis);
        hi[axis] = box_min(cell, axis);
    }
    for (const reference& r : list) {
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], r.lo[axis]);
            hi[axis] = std::max(hi[axis], r.hi[axis]);
        }
    }
    float scale[3];
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] = std::max(lo[axis], box_min(cell, axis));
        hi[axis] = std::min(hi[axis], box_max(cell, axis));
        // 0 puts everything in the first bin of an axis whose bins are not costed.
        scale[axis] = hi[axis] > lo[axis] ? static_cast<float>(sah_bins) / (hi[axis] - lo[axis]) : 0.0f;
    }
    int starts[3][sah_bins] = {};
    int ends[3][sah_bins] = {};
    auto bin_of = [&](int axis, float x) {
        const int b = static_cast<int>((x - lo[axis]) * scale[axis]);
        return b < 0 ? 0 : b >= sah_bins ? sah_bins - 1 : b;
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
            float c = sah_traversal_cost + sah_intersection_cost * weighted / area;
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
        const float step = (hi[axis] - lo[axis]) / static_cast<float>(sah_bins);
        for (int i = 1; i < sah_bins; ++i) {
            below += starts[axis][i - 1];
            above -= ends[axis][i - 1];
            consider(lo[axis] + step * static_cast<float>(i), static_cast<float>(below), static_cast<float>(above));
        }
    }
    return found;
}

void triangles_kd_tree::build_node(std::vector<reference>& list, const bounding_box& cell, int depth,
                                   int unproductive)
{
    int axis = 0;
    float split = 0.0f;
    if (depth > 0 && list.size() > static_cast<std::size_t>(std::max(leaf_size_, 0)) &&
        choose_split(list, cell, axis, split)) {
        bounding_box below_cell = cell;
        set_box_max(below_cell, axis, split);
        bounding_box above_cell = cell;
        set_box_min(above_cell, axis, split);
        std::vector<reference> above;
        std::vector<reference> below;
        for (const reference& r : list) {
            if (r.lo[axis] >= split) {
                above.push_back(r);
            } else if (r.hi[axis] < split) {
                below.push_back(r);
            } else {
                reference part;
                if (clip(r.index, below_cell, part))
                    below.push_back(narrowed(r, part));
                if (clip(r.index, above_cell, part))
                    above.push_back(narrowed(r, part));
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
            build_node(below, below_cell, depth - 1, next_unproductive);
            const bool below_empty = nodes_.size() == index + 2 && is_empty_leaf(nodes_.back());
            const auto above_index = static_cast<std::uint32_t>(nodes_.size());
            build_node(above, above_cell, depth - 1, next_unproductive);
            const bool above_empty = nodes_.size() == above_index + 1u && is_empty_leaf(nodes_.back());
            nodes_[index].set_children(above_index, below_empty, above_empty);
            return;
        }
    }
    make_leaf(list);
}

bool triangles_kd_tree::clip(std::uint32_t index, const bounding_box& cell, reference& part) const
{
    // Sutherland-Hodgman against the faces of the cell that cut the triangle at all;
    // each face adds at most one corner. Plain arrays: this runs for every triangle
    // crossing a split, at every level.
    struct corner {
        float c[3];
    };
    corner buffers[2][9];
    const vector* positions = corners_[index].data();
    for (int i = 0; i < 3; ++i) {
        for (int a = 0; a < 3; ++a)
            buffers[0][i].c[a] = positions[i][a];
    }
    int count = 3;
    int current = 0;
    bool cut = false;
    for (int axis = 0; axis < 3; ++axis) {
        const float c0 = positions[0][axis];
        const float c1 = positions[1][axis];
        const float c2 = positions[2][axis];
        const float lowest = std::min({c0, c1, c2});
        const float highest = std::max({c0, c1, c2});
        for (int upper = 0; upper < 2; ++upper) {
            const float bound = upper ? box_max(cell, axis) + build_tolerance_ : box_min(cell, axis) - build_tolerance_;
            // A face the whole triangle lies inside of cuts nothing.
            if (upper ? highest <= bound : lowest >= bound)
                continue;
            cut = true;
            const corner* in = buffers[current];
            corner* out = buffers[1 - current];
            int kept = 0;
            for (int i = 0, j = count - 1; i < count; j = i++) {
                const corner& a = in[j];
                const corner& b = in[i];
                const bool a_in = upper ? a.c[axis] <= bound : a.c[axis] >= bound;
                const bool b_in = upper ? b.c[axis] <= bound : b.c[axis] >= bound;
                if (a_in != b_in) {
                    const float f = (bound - a.c[axis]) / (b.c[axis] - a.c[axis]);
                    corner& p = out[kept++];
                    for (int k = 0; k < 3; ++k)
                        p.c[k] = a.c[k] + (b.c[k] - a.c[k]) * f;
                    p.c[axis] = bound;
                }
                if (b_in)
                    out[kept++] = b;
            }
            count = kept;
            current = 1 - current;
            if (count == 0)
                return false;
        }
    }
    const corner* poly = buffers[current];
    // A triangle left whole keeps its exact corner bounds; a cut one is widened by
    // the tolerance against the rounding of the cut corners.
    const float pad = cut ? build_tolerance_ : 0.0f;
    for (int a = 0; a < 3; ++a) {
        float lo = poly[0].c[a];
        float hi = poly[0].c[a];
        for (int i = 1; i < count; ++i) {
            lo = std::min(lo, poly[i].c[a]);
            hi = std::max(hi, poly[i].c[a]);
        }
        part.lo[a] = lo - pad;
        part.hi[a] = hi + pad;
    }
    part.index = index;
    return true;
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
        block b{};
        for (std::uint32_t lane = 0; lane < 4; ++lane) {
            const std::uint32_t index = k + lane < count ? list[k + lane].index : 0u;
            leaf_indices_.push_back(index);
            if (k + lane >= count)
                continue;
            const rendering_triangle& t = triangles_[index];
            for (int a = 0; a < 3; ++a) {
                b.p0[a][lane] = t.positions[0][a];
                b.edge1[a][lane] = t.edge1[a];
                b.edge2[a][lane] = t.edge2[a];
            }
        }
        blocks_.push_back(b);
    }
}

} // namespace pelarn
