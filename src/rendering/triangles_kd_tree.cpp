#include "rendering/triangles_kd_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "materials/rendering_material.h"
#include "rendering/rendering_triangle.h"
#include "util/error.h"

namespace pelarn {

// The build's helpers below are named with a bvh_ prefix rather than kept in an
// unnamed namespace: the build state, a member of the tree class, holds them.

// Node references keep 31 bits, and so do first blocks.
constexpr std::size_t bvh_max_index = (std::size_t(1) << 31) - 1;
static_assert(triangles_kd_tree::may_trim_bit > bvh_max_index, "record indices leave the flag bit free");

// Candidate planes: a group's centres are cut into this many bins on each axis (fewer
// for small groups, where costing the planes outweighs binning the few boxes).
constexpr int bvh_bins = 32;

float bvh_blocks_of(std::size_t count)
{
    return static_cast<float>((count + 3) / 4);
}

// Four floats, one box corner with a spare lane, handled at once where SSE exists. The
// running value is always the second operand of min and max: a lane that is not a
// number then leaves it as it was, so a coordinate that is not a number never widens
// a box (such a triangle never hits, so no box has to reach it).
#if defined(__SSE2__) || defined(_M_X64)
using bvh_v4 = __m128;
inline bvh_v4 bvh_load(const float* p) { return _mm_load_ps(p); }
inline void bvh_store(float* p, bvh_v4 v) { _mm_store_ps(p, v); }
inline bvh_v4 bvh_splat(float f) { return _mm_set1_ps(f); }
inline bvh_v4 bvh_min(bvh_v4 v, bvh_v4 running) { return _mm_min_ps(v, running); }
inline bvh_v4 bvh_max(bvh_v4 v, bvh_v4 running) { return _mm_max_ps(v, running); }
inline bvh_v4 bvh_add(bvh_v4 a, bvh_v4 b) { return _mm_add_ps(a, b); }
inline bvh_v4 bvh_sub(bvh_v4 a, bvh_v4 b) { return _mm_sub_ps(a, b); }
inline bvh_v4 bvh_mul(bvh_v4 a, bvh_v4 b) { return _mm_mul_ps(a, b); }
#else
struct bvh_v4 {
    float v[4];
};
inline bvh_v4 bvh_load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void bvh_store(float* p, bvh_v4 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = v.v[i];
}
inline bvh_v4 bvh_splat(float f) { return {{f, f, f, f}}; }
template <class Op>
inline bvh_v4 bvh_lanes(bvh_v4 a, bvh_v4 b, Op op)
{
    return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline bvh_v4 bvh_min(bvh_v4 v, bvh_v4 running)
{
    return bvh_lanes(v, running, [](float x, float r) { return x < r ? x : r; });
}
inline bvh_v4 bvh_max(bvh_v4 v, bvh_v4 running)
{
    return bvh_lanes(v, running, [](float x, float r) { return x > r ? x : r; });
}
inline bvh_v4 bvh_add(bvh_v4 a, bvh_v4 b) { return bvh_lanes(a, b, [](float x, float y) { return x + y; }); }
inline bvh_v4 bvh_sub(bvh_v4 a, bvh_v4 b) { return bvh_lanes(a, b, [](float x, float y) { return x - y; }); }
inline bvh_v4 bvh_mul(bvh_v4 a, bvh_v4 b) { return bvh_lanes(a, b, [](float x, float y) { return x * y; }); }
#endif

// Bounds on three axes (the fourth lane means nothing), growing from empty.
struct bvh_bounds {
    bvh_v4 lo = bvh_splat(std::numeric_limits<float>::infinity());
    bvh_v4 hi = bvh_splat(-std::numeric_limits<float>::infinity());

    void add(bvh_v4 plo, bvh_v4 phi)
    {
        lo = bvh_min(plo, lo);
        hi = bvh_max(phi, hi);
    }
    void add(const bvh_bounds& b) { add(b.lo, b.hi); }
    // Half the surface area; infinite for an empty box.
    float half_area() const
    {
        alignas(16) float d[4];
        bvh_store(d, bvh_sub(hi, lo));
        if (!(d[0] >= 0.0f && d[1] >= 0.0f && d[2] >= 0.0f))
            return std::numeric_limits<float>::infinity();
        return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
    }
    void get(float out_lo[3], float out_hi[3]) const
    {
        alignas(16) float l[4];
        alignas(16) float h[4];
        bvh_store(l, lo);
        bvh_store(h, hi);
        for (int a = 0; a < 3; ++a) {
            out_lo[a] = l[a];
            out_hi[a] = h[a];
        }
    }
};

// The build's working data: one box per triangle, reordered in place as groups are
// split.
struct triangles_kd_tree::build_state {
    struct alignas(16) prim {
        float lo[4]; // the record index in the last lane
        float hi[4];
        std::uint32_t index() const
        {
            std::uint32_t i;
            std::memcpy(&i, &lo[3], sizeof i);
            return i;
        }
    };
    // A run of `prims` with the bounds of its boxes and of their centres (the
    // centres doubled: low plus high corner, the binning key).
    struct group {
        std::size_t begin = 0;
        std::size_t end = 0;
        bvh_bounds box;
        bvh_bounds centres;
        std::size_t size() const { return end - begin; }
    };
    // How a group's centres map to bins: per axis the lowest centre and bins per unit
    // (0 on an axis whose centres are all one, or not finite).
    struct binning {
        int bins = bvh_bins;
        bvh_v4 lo;
        bvh_v4 scale;
        float scale_of[3];
    };
    // The cheapest plane between bins on any axis: the axis (-1 when there is none),
    // the first bin above it, and its cost, the sum over both sides of box area times
    // blocks.
    struct plane {
        int axis = -1;
        int bin = 0;
        float cost = std::numeric_limits<float>::infinity();
    };

    std::vector<prim> prims;

    static binning binning_of(const group& g)
    {
        binning b;
        b.bins = g.size() < 16 ? bvh_bins / 4 : g.size() < 64 ? bvh_bins / 2 : bvh_bins;
        alignas(16) float lo[4];
        alignas(16) float hi[4];
        bvh_store(lo, g.centres.lo);
        bvh_store(hi, g.centres.hi);
        alignas(16) float scale[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int a = 0; a < 3; ++a) {
            const float extent = hi[a] - lo[a];
            // Slightly under bins / extent, so that the highest centre lands in the
            // last bin and not past it.
            scale[a] = extent > 0.0f && std::isfinite(extent) ? static_cast<float>(b.bins) * 0.99999f / extent : 0.0f;
            b.scale_of[a] = scale[a];
        }
        b.lo = bvh_load(lo);
        b.scale = bvh_load(scale);
        return b;
    }

    // The bins of a box's centre on the three axes; not-a-number goes to the first.
    static void bins_of(const prim& p, const binning& b, int out[4])
    {
        alignas(16) float f[4];
        bvh_store(f, bvh_mul(bvh_sub(bvh_add(bvh_load(p.lo), bvh_load(p.hi)), b.lo), b.scale));
        for (int a = 0; a < 3; ++a) {
            const float x = f[a];
            out[a] = !(x > 0.0f) ? 0 : x >= static_cast<float>(b.bins - 1) ? b.bins - 1 : static_cast<int>(x);
        }
    }

    plane find_plane(const group& g, const binning& bn) const
    {
        struct bin {
            bvh_bounds box;
            std::size_t count;
        };
        // Only the bins in use are made empty: small groups use few.
        const int nb = bn.bins;
        alignas(bin) unsigned char storage[sizeof(bin) * 3 * bvh_bins];
        auto* bins = reinterpret_cast<bin(*)[bvh_bins]>(storage);
        for (int a = 0; a < 3; ++a) {
            for (int i = 0; i < nb; ++i)
                new (&bins[a][i]) bin{bvh_bounds(), 0};
        }
        for (std::size_t i = g.begin; i < g.end; ++i) {
            const prim& p = prims[i];
            const bvh_v4 lo = bvh_load(p.lo);
            const bvh_v4 hi = bvh_load(p.hi);
            int at[4];
            bins_of(p, bn, at);
            for (int a = 0; a < 3; ++a) {
                bin& b = bins[a][at[a]];
                b.box.add(lo, hi);
                ++b.count;
            }
        }
        plane best;
        for (int a = 0; a < 3; ++a) {
            if (bn.scale_of[a] == 0.0f)
                continue;
            // Areas and counts above each plane, swept from the top.
            float right_area[bvh_bins];
            std::size_t right_count[bvh_bins];
            bvh_bounds acc;
            std::size_t count = 0;
            for (int i = nb - 1; i > 0; --i) {
                acc.add(bins[a][i].box);
                count += bins[a][i].count;
                right_area[i] = acc.half_area();
                right_count[i] = count;
            }
            bvh_bounds left_acc;
            std::size_t left_count = 0;
            for (int i = 1; i < nb; ++i) {
                left_acc.add(bins[a][i - 1].box);
                left_count += bins[a][i - 1].count;
                if (left_count == 0 || right_count[i] == 0)
                    continue;
                const float cost = left_acc.half_area() * bvh_blocks_of(left_count) +
                                   right_area[i] * bvh_blocks_of(right_count[i]);
                if (cost < best.cost) {
                    best.cost = cost;
                    best.axis = a;
                    best.bin = i;
                }
            }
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
        const plane p = find_plane(g, binning_of(g));
        return !(area + p.cost < leaf_cost);
    }

    // Splits `g` in two at its cheapest plane, or into equal halves by count when
    // all centres fall in one bin. False for a group of one.
    bool split(const group& g, group& left, group& right)
    {
        if (g.size() < 2)
            return false;
        const binning bn = binning_of(g);
        const plane p = find_plane(g, bn);
        left = group();
        right = group();
        std::size_t mid;
        if (p.axis >= 0) {
            auto first = prims.begin() + static_cast<std::ptrdiff_t>(g.begin);
            auto last = prims.begin() + static_cast<std::ptrdiff_t>(g.end);
            const auto it = std::partition(first, last, [&](const prim& q) {
                int at[4];
                bins_of(q, bn, at);
                return at[p.axis] < p.bin;
            });
            mid = static_cast<std::size_t>(it - prims.begin());
        } else {
            mid = g.begin + g.size() / 2;
        }
        left.begin = g.begin;
        left.end = mid;
        right.begin = mid;
        right.end = g.end;
        for (group* side : {&left, &right})
            gather(*side);
        return true;
    }

    // The bounds of a group's boxes and centres.
    void gather(group& g) const
    {
        for (std::size_t i = g.begin; i < g.end; ++i) {
            const bvh_v4 lo = bvh_load(prims[i].lo);
            const bvh_v4 hi = bvh_load(prims[i].hi);
            g.box.add(lo, hi);
            const bvh_v4 c = bvh_add(lo, hi);
            g.centres.add(c, c);
        }
    }
};

triangles_kd_tree::simd_path triangles_kd_tree::widest_path()
{
#if PELARN_TREE_AVX2
    // The processor's answer, which also asks whether the system saves the wide
    // registers.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? simd_path::eight_lanes : simd_path::four_lanes;
#else
    return simd_path::four_lanes;
#endif
}

void triangles_kd_tree::build(const std::vector<rendering_triangle>& triangles, const bounding_box& box,
                              int leaf_size, int depth)
{
    clear();
    path_ = path_limit_ == simd_path::eight_lanes ? widest_path() : simd_path::four_lanes;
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
        for (int a = 0; a < 3; ++a) {
            p.lo[a] = std::min({t.positions[0][a], t.positions[1][a], t.positions[2][a]});
            p.hi[a] = std::max({t.positions[0][a], t.positions[1][a], t.positions[2][a]});
        }
        const auto index = static_cast<std::uint32_t>(i);
        std::memcpy(&p.lo[3], &index, sizeof index);
        p.hi[3] = 0.0f;
    }
    state.gather(root);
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
                const std::uint32_t index = state.prims[g.begin + k + lane].index();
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
        build_state::group children[width];
        // Children settled as leaves: those the heuristic would not split.
        bool settled[width] = {};
        int count = 0;
        children[count++] = g;
        // Split the child with the largest box among those that are not to be leaves
        // until there are `width`. A child small enough for a leaf is asked the
        // heuristic first.
        while (count < width) {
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
        for (int k = 0; k < width; ++k) {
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
            if (c.size() > 0) {
                // An empty box (triangles that are not finite) stays empty.
                float lo[3];
                float hi[3];
                c.box.get(lo, hi);
                for (int a = 0; a < 3; ++a) {
                    dst.bounds[2 * a][k] = lo[a];
                    dst.bounds[2 * a + 1][k] = hi[a];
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
