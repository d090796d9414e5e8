#include "rendering/thin_triangle_cutter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rendering/triangles_kd_tree.h"

namespace pelarn {

std::size_t thin_triangle_cutter::piece_budget(std::size_t triangles)
{
    return std::max(pieces_per_triangle * triangles, pieces_floor);
}

thin_triangle_cutter::thin_triangle_cutter(const rendering_triangle* records, std::size_t count)
    : records_(records), count_(count)
{
}

void thin_triangle_cutter::note(std::size_t index, const bvh_prim& box, const vector& c0, const vector& c1,
                                const vector& c2)
{
    // Thin when half the box's surface exceeds the ratio times the area, asked
    // without a root: (4 area^2 is the squared cross product). A triangle
    // without area, or not finite, is hit by no ray and stays whole.
    const float dx = box.hi[0] - box.lo[0];
    const float dy = box.hi[1] - box.lo[1];
    const float dz = box.hi[2] - box.lo[2];
    const float half_surface = dx * dy + dy * dz + dz * dx;
    const float twice_area_squared = cross_product(c1 - c0, c2 - c0).length2();
    if (twice_area_squared > 0.0f &&
        half_surface * half_surface > 0.25f * thin_ratio * thin_ratio * twice_area_squared) {
        const float ratio = 2.0f * half_surface / std::sqrt(twice_area_squared);
        const int count = static_cast<int>(std::min(std::ceil(ratio / thin_ratio), float(most_pieces)));
        if (count > 1) {
            if (pieces_.empty())
                pieces_.assign(count_, 1);
            pieces_[index] = static_cast<std::uint8_t>(count);
            wanted_ += static_cast<std::size_t>(count - 1);
        }
    }
}

// The points where the edges cross the planes are put on the planes exactly; their
// other coordinates are off by a few roundings of the corners' coordinates, so the
// piece's box is widened by 2^-19 of their magnitude (within the parent's box): the
// queries' slack covers only the rounding of their own box test.
bool thin_triangle_cutter::clipped(const bvh_prim& p, int axis, float from, float to, bvh_prim& out) const
{
    const rendering_triangle& t = records_[triangles_kd_tree::record_of(p.word())];
    bvh_bounds b;
    const auto add = [&b](const vector& v) {
        alignas(16) const float f[4] = {v.x, v.y, v.z, 0.0f};
        const bvh_v4 x = bvh_load(f);
        b.add(x, x);
    };
    for (int e = 0; e < 3; ++e) {
        const vector& u = t.position(e);
        const vector& v = t.position(e == 2 ? 0 : e + 1);
        const float ua = u[axis];
        const float va = v[axis];
        if (ua >= from && ua <= to)
            add(u);
        for (const float plane : {from, to}) {
            if ((ua < plane && va > plane) || (ua > plane && va < plane)) {
                vector x = u + (v - u) * ((plane - ua) / (va - ua));
                x[axis] = plane;
                add(x);
            }
        }
    }
    alignas(16) float lo[4];
    alignas(16) float hi[4];
    bvh_store(lo, b.lo);
    bvh_store(hi, b.hi);
    for (int a = 0; a < 3; ++a) {
        float magnitude = 0.0f;
        for (int e = 0; e < 3; ++e)
            magnitude = std::max(magnitude, std::fabs(t.position(e)[a]));
        lo[a] -= 0x1p-19f * magnitude;
        hi[a] += 0x1p-19f * magnitude;
    }
    bvh_store(lo, bvh_max(bvh_load(lo), p.low()));
    bvh_store(hi, bvh_min(bvh_load(hi), p.high()));
    lo[axis] = std::max(lo[axis], from);
    hi[axis] = std::min(hi[axis], to);
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2]))
        return false;
    out = p;
    for (int a = 0; a < 3; ++a) {
        out.lo[a] = lo[a];
        out.hi[a] = hi[a];
    }
    return true;
}

// Halves the box across its longest side, again and again. A half the triangle does
// not reach (or reaches only by rounding) gives its share to the other.
template <class Emit>
void thin_triangle_cutter::cut_into(const bvh_prim& p, int pieces, Emit& emit, int level) const
{
    // Each halving at least halves the longest side, so a float box runs out of
    // sides to halve long before this.
    if (pieces <= 1 || level > 300) {
        emit(p);
        return;
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
        if (p.hi[a] - p.lo[a] > p.hi[axis] - p.lo[axis])
            axis = a;
    }
    const float mid = 0.5f * (p.lo[axis] + p.hi[axis]);
    bvh_prim below;
    bvh_prim above;
    const bool has_below = clipped(p, axis, -std::numeric_limits<float>::infinity(), mid, below);
    const bool has_above = clipped(p, axis, mid, std::numeric_limits<float>::infinity(), above);
    if (has_below && has_above) {
        cut_into(below, pieces / 2, emit, level + 1);
        cut_into(above, pieces - pieces / 2, emit, level + 1);
    } else if (has_below || has_above) {
        cut_into(has_below ? below : above, pieces, emit, level + 1);
    } else {
        emit(p);
    }
}

bool thin_triangle_cutter::cut(bvh_prim_array& boxes, std::size_t most_boxes)
{
    if (wanted_ == 0)
        return false;
    const std::size_t n = count_;
    // Each thin triangle's extra pieces cut down in the same proportion to fit the
    // budget (rounded down, so that some keep one piece only).
    const std::size_t budget = piece_budget(n);
    const double share = wanted_ > budget ? static_cast<double>(budget) / static_cast<double>(wanted_) : 1.0;
    std::size_t added = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (pieces_[i] > 1) {
            pieces_[i] = static_cast<std::uint8_t>(1 + static_cast<int>((pieces_[i] - 1) * share));
            added += pieces_[i] - 1u;
        }
    }
    const bool fits = n + added <= most_boxes;
    if (fits) {
        boxes.resize(n + added);
        std::size_t end = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (pieces_[i] <= 1)
                continue;
            const bvh_prim whole = boxes[i];
            bool first = true;
            // The first piece takes the triangle's place, the others go after all.
            const auto emit = [&](const bvh_prim& piece) {
                boxes[first ? i : end++] = piece;
                first = false;
            };
            cut_into(whole, pieces_[i], emit);
        }
        // A piece the triangle does not reach leaves its slot unused.
        boxes.resize(end);
    }
    decltype(pieces_)().swap(pieces_);
    wanted_ = 0;
    return fits;
}

} // namespace pelarn
