#include "rendering/triangles_kd_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "materials/rendering_material.h"
#include "rendering/rendering_triangle.h"
#include "util/error.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace pelarn {

// The build's helpers below are named with a bvh_ prefix rather than kept in an
// unnamed namespace: the build state, a member of the tree class, holds them.

// Node references keep 31 bits, and so do first blocks.
constexpr std::size_t bvh_max_index = (std::size_t(1) << 31) - 1;
static_assert(triangles_kd_tree::may_trim_bit > bvh_max_index, "record indices leave the flag bit free");

// Candidate planes: a group's centres are cut into this many bins on each axis (fewer
// for small groups, where costing the planes outweighs binning the few boxes).
constexpr int bvh_bins = 32;

// Long thin triangles lying across the axes (a fan round one vertex is made of
// them) have boxes far larger than themselves, which every ray near them enters,
// and no plane between boxes helps where they all meet. Such a triangle is cut into
// pieces before the build, each listed with the box of its own part: one whose box
// has more than `bvh_thin_ratio` times its area in half the box's surface is cut,
// into about that ratio over `bvh_thin_ratio` pieces, at most `bvh_most_pieces`.
constexpr float bvh_thin_ratio = 32.0f;
constexpr int bvh_most_pieces = 32;
// The pieces added over the whole build stay within this many per triangle, or
// `bvh_pieces_floor` for a smaller scene, each triangle's share cut down alike: the
// tree stays linear in memory, and a small scene's thin triangles are cut finely.
constexpr std::size_t bvh_pieces_per_triangle = 3;
constexpr std::size_t bvh_pieces_floor = std::size_t(1) << 18;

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
// The three coordinates with the spare lane made 0: a box's low corner carries the
// index word there, whose bits read as some float, tiny or not a number, that the
// arithmetic on the coordinates had better not meet.
inline bvh_v4 bvh_xyz(bvh_v4 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }
// Each lane truncated to a whole number in [0, top]; not-a-number gives 0.
inline void bvh_clamped_ints(bvh_v4 v, bvh_v4 top, int out[4])
{
    // max returns its second operand, 0, for a lane that is not a number.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top)));
}
// A bit per lane that is at least `bound` (never for not-a-number).
inline int bvh_at_least(bvh_v4 v, bvh_v4 bound) { return _mm_movemask_ps(_mm_cmpge_ps(v, bound)); }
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
inline bvh_v4 bvh_xyz(bvh_v4 v) { return {{v.v[0], v.v[1], v.v[2], 0.0f}}; }
inline void bvh_clamped_ints(bvh_v4 v, bvh_v4 top, int out[4])
{
    for (int i = 0; i < 4; ++i) {
        const float x = v.v[i];
        out[i] = !(x > 0.0f) ? 0 : x >= top.v[i] ? static_cast<int>(top.v[i]) : static_cast<int>(x);
    }
}
inline int bvh_at_least(bvh_v4 v, bvh_v4 bound)
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= v.v[i] >= bound.v[i] ? 1 << i : 0;
    return bits;
}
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
        // Left unwritten: every slot is filled before it is read.
        prim() {}
        float lo[4]; // the index word (record index and trim flag) in the last lane
        float hi[4];
        std::uint32_t word() const
        {
            std::uint32_t i;
            std::memcpy(&i, &lo[3], sizeof i);
            return i;
        }
        bvh_v4 low() const { return bvh_xyz(bvh_load(lo)); }
        bvh_v4 high() const { return bvh_load(hi); }
    };
    // How a group's centres map to bins: per axis the lowest centre and bins per unit
    // (0 on an axis whose centres are all one, or not finite).
    struct binning {
        int bins = bvh_bins;
        bvh_v4 lo;
        bvh_v4 scale;
        float scale_of[3];

        // A box's centre (doubled: low plus high corner, the binning key) in bin units
        // on each axis; its bin is the whole part, clamped to the bins.
        bvh_v4 position(bvh_v4 centre) const { return bvh_mul(bvh_sub(centre, lo), scale); }
    };
    // The cheapest plane between bins on any axis: the axis (-1 when there is none),
    // the first bin above it, and its cost, the sum over both sides of box area times
    // blocks; with the bounds of the boxes below and above it.
    struct plane {
        int axis = -1;
        int bin = 0;
        float cost = std::numeric_limits<float>::infinity();
        bvh_bounds below;
        bvh_bounds above;
    };
    // A run of `prims` with the bounds of its boxes and of their centres (doubled).
    // Once binned, it keeps its binning and cheapest plane: a small group is binned to
    // ask whether it should rather be a leaf, and its split then needs the same.
    struct group {
        std::size_t begin = 0;
        std::size_t end = 0;
        bvh_bounds box;
        bvh_bounds centres;
        bool binned = false;
        // Set once the group holds no triangle that a later one of it repeats
        // exactly (see `drop_copies`); its parts then hold none either.
        bool copies_dropped = false;
        binning bn;
        plane best;
        std::size_t size() const { return end - begin; }
    };
    // A leaf waiting for its blocks: its run of `prims`, in the order of its blocks.
    struct leaf_run {
        std::size_t begin;
        std::size_t size;
    };

    // On huge pages like the tree itself: made anew for every build, these would
    // otherwise cost a page fault every few kilobytes on their first writes.
    std::vector<prim, huge_page_allocator<prim>> prims;
    // Handed back to the system when freed: kept by the heap, it would stay resident
    // through the render, which holds the most.
    std::vector<leaf_run, returned_allocator<leaf_run>> leaves;
    std::size_t block_count = 0;
    // The records the boxes were made from, for `drop_copies`.
    const rendering_triangle* records = nullptr;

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
        lo[3] = 0.0f;
        b.lo = bvh_load(lo);
        b.scale = bvh_load(scale);
        return b;
    }

    // Bins `g`'s boxes on the three axes at once and keeps the cheapest plane.
    void bin(group& g) const
    {
        struct bin_box {
            bvh_v4 lo;
            bvh_v4 hi;
        };
        g.bn = binning_of(g);
        const binning& bn = g.bn;
        // Only the bins in use are made empty: small groups use few.
        const int nb = bn.bins;
        bin_box boxes[3][bvh_bins];
        std::uint32_t counts[3][bvh_bins];
        const bvh_v4 empty_lo = bvh_splat(std::numeric_limits<float>::infinity());
        const bvh_v4 empty_hi = bvh_splat(-std::numeric_limits<float>::infinity());
        for (int a = 0; a < 3; ++a) {
            for (int i = 0; i < nb; ++i) {
                boxes[a][i] = {empty_lo, empty_hi};
                counts[a][i] = 0;
            }
        }
        const bvh_v4 top = bvh_splat(static_cast<float>(nb - 1));
        const prim* p = prims.data();
        for (std::size_t i = g.begin; i < g.end; ++i) {
            const bvh_v4 lo = p[i].low();
            const bvh_v4 hi = p[i].high();
            alignas(16) int at[4];
            bvh_clamped_ints(bn.position(bvh_add(lo, hi)), top, at);
            for (int a = 0; a < 3; ++a) {
                bin_box& b = boxes[a][at[a]];
                b.lo = bvh_min(lo, b.lo);
                b.hi = bvh_max(hi, b.hi);
                ++counts[a][at[a]];
            }
        }
        plane& best = g.best;
        best = plane();
        for (int a = 0; a < 3; ++a) {
            if (bn.scale_of[a] == 0.0f)
                continue;
            // Areas and counts above each plane, swept from the top.
            float right_area[bvh_bins];
            std::size_t right_count[bvh_bins];
            bvh_bounds acc;
            std::size_t count = 0;
            for (int i = nb - 1; i > 0; --i) {
                acc.add(boxes[a][i].lo, boxes[a][i].hi);
                count += counts[a][i];
                right_area[i] = acc.half_area();
                right_count[i] = count;
            }
            bvh_bounds left_acc;
            std::size_t left_count = 0;
            for (int i = 1; i < nb; ++i) {
                left_acc.add(boxes[a][i - 1].lo, boxes[a][i - 1].hi);
                left_count += counts[a][i - 1];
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
        // The sides' boxes are the bins' boxes together: the split needs no pass of
        // its own for them.
        if (best.axis >= 0) {
            for (int i = 0; i < nb; ++i)
                (i < best.bin ? best.below : best.above).add(boxes[best.axis][i].lo, boxes[best.axis][i].hi);
        }
        g.binned = true;
    }

    // Whether the surface-area heuristic would rather test `g`'s triangles than split
    // them: a split costs a box test (counted as one block) over the whole group's
    // area, plus its sides. A group of one block or less is always a leaf.
    bool prefers_leaf(group& g) const
    {
        if (g.size() <= 4)
            return true;
        if (!g.binned)
            bin(g);
        const float area = g.box.half_area();
        const float leaf_cost = area * bvh_blocks_of(g.size());
        return !(area + g.best.cost < leaf_cost);
    }

    // The box of the part of `p`'s triangle whose coordinate on `axis` lies in
    // [from, to], within `p`'s box; false when that part is empty. The points where
    // the edges cross the planes are put on the planes exactly; their other
    // coordinates are off by a rounding at most, which the queries' slack covers.
    bool clipped(const prim& p, int axis, float from, float to, prim& out) const
    {
        const rendering_triangle& t = records[record_of(p.word())];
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
        bvh_store(lo, bvh_max(b.lo, p.low()));
        bvh_store(hi, bvh_min(b.hi, p.high()));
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

    // Cuts `p` into `pieces` parts by halving its box across its longest side, again
    // and again, and hands each part to `emit`. A half the triangle does not reach
    // (or reaches only by rounding) gives its share to the other.
    template <class Emit>
    void cut(const prim& p, int pieces, Emit& emit, int level = 0) const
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
        prim below;
        prim above;
        const bool has_below = clipped(p, axis, -std::numeric_limits<float>::infinity(), mid, below);
        const bool has_above = clipped(p, axis, mid, std::numeric_limits<float>::infinity(), above);
        if (has_below && has_above) {
            cut(below, pieces / 2, emit, level + 1);
            cut(above, pieces - pieces / 2, emit, level + 1);
        } else if (has_below || has_above) {
            cut(has_below ? below : above, pieces, emit, level + 1);
        } else {
            emit(p);
        }
    }

    // Shrinks `g` to the triangles that no later record of the group repeats exactly:
    // the same corners in the same order and the same face normal, bit for bit, with
    // materials that cut nothing away. Such a copy meets every ray at the distance and
    // weights of the later one, passes the same side test and loses the tie to it, so
    // no query can tell it is gone; kept, a pile of copies (whose centres no plane
    // separates) would be split by count alone and every ray through it would test
    // each copy. Sorts the group in place: the order within a leaf decides nothing.
    void drop_copies(group& g)
    {
        const auto record = [&](const prim& x) -> const rendering_triangle& { return records[record_of(x.word())]; };
        const auto trims = [](const prim& x) { return (x.word() & may_trim_bit) != 0; };
        // Negative, zero or positive as the key of `a` (trim flag, corners, face
        // normal, as bytes) orders before, with or after that of `b`.
        const auto compare_keys = [&](const prim& a, const prim& b) {
            if (trims(a) != trims(b))
                return trims(a) ? 1 : -1;
            const rendering_triangle& ra = record(a);
            const rendering_triangle& rb = record(b);
            // Equal corners give equal face normals, bit for bit: the corners decide.
            for (int c = 0; c < 3; ++c) {
                const int order = std::memcmp(&ra.position(c), &rb.position(c), sizeof(vector));
                if (order != 0)
                    return order;
            }
            return 0;
        };
        prim* p = prims.data();
        // The usual pile, one triangle over and over: its latest record, found without
        // sorting.
        std::size_t latest = g.begin;
        bool one_key = true;
        for (std::size_t i = g.begin; i < g.end && one_key; ++i) {
            one_key = !trims(p[i]) && compare_keys(p[i], p[g.begin]) == 0;
            if (record_of(p[i].word()) > record_of(p[latest].word()))
                latest = i;
        }
        // The one kept takes the boxes of those it stands for: they may be other
        // pieces of its own triangle, whose parts it must now reach.
        const auto keep_with_box = [](prim kept, const bvh_bounds& box) {
            const std::uint32_t word = kept.word();
            bvh_store(kept.lo, box.lo);
            bvh_store(kept.hi, box.hi);
            std::memcpy(&kept.lo[3], &word, sizeof word);
            kept.hi[3] = 0.0f;
            return kept;
        };
        if (one_key) {
            p[g.begin] = keep_with_box(p[latest], g.box);
            g.end = g.begin + 1;
            g.copies_dropped = true;
            return;
        }
        std::sort(p + g.begin, p + g.end, [&](const prim& a, const prim& b) {
            const int c = compare_keys(a, b);
            return c != 0 ? c < 0 : record_of(a.word()) < record_of(b.word());
        });
        // Of each run of one key the last, the latest record, stays.
        std::size_t kept = g.begin;
        bvh_bounds run;
        for (std::size_t i = g.begin; i < g.end; ++i) {
            run.add(p[i].low(), p[i].high());
            if (i + 1 < g.end && !trims(p[i]) && compare_keys(p[i], p[i + 1]) == 0)
                continue;
            p[kept++] = keep_with_box(p[i], run);
            run = bvh_bounds();
        }
        g.end = kept;
        g.copies_dropped = true;
    }

    // Splits `g` in two at its cheapest plane, or into equal halves by count when
    // all centres fall in one bin, once the exact copies are gone from it. False
    // for a group of one, which dropping the copies may leave.
    bool split(group& g, group& left, group& right)
    {
        if (g.size() < 2)
            return false;
        if (!g.binned)
            bin(g);
        if (g.best.axis < 0 && !g.copies_dropped) {
            drop_copies(g);
            if (g.size() < 2)
                return false;
        }
        left = group();
        right = group();
        std::size_t mid;
        if (g.best.axis >= 0) {
            // One pass over the group both moves the boxes to their side and gathers
            // each side's centres; a box goes above when its position on the axis
            // reaches the plane's bin, which is to say its clamped bin does.
            const int bit = 1 << g.best.axis;
            const bvh_v4 bound = bvh_splat(static_cast<float>(g.best.bin));
            const binning& bn = g.bn;
            prim* p = prims.data();
            const auto goes_above = [&](bvh_v4 centre) { return (bvh_at_least(bn.position(centre), bound) & bit) != 0; };
            // Gathered in locals, which stay in registers: through the sides' groups
            // each update would go to memory and wait for the one before.
            bvh_bounds below;
            bvh_bounds above;
            std::size_t i = g.begin;
            std::size_t j = g.end;
            for (;;) {
                bvh_v4 ci = bvh_splat(0.0f);
                bvh_v4 cj = ci;
                while (i < j && !goes_above(ci = bvh_add(p[i].low(), p[i].high()))) {
                    below.add(ci, ci);
                    ++i;
                }
                if (i == j)
                    break;
                // p[i] goes above: the scan from the top stops short of it.
                while (j - 1 > i && goes_above(cj = bvh_add(p[j - 1].low(), p[j - 1].high()))) {
                    above.add(cj, cj);
                    --j;
                }
                if (j - 1 == i) {
                    above.add(ci, ci);
                    break;
                }
                std::swap(p[i], p[j - 1]);
                below.add(cj, cj);
                above.add(ci, ci);
                ++i;
                --j;
            }
            mid = i;
            left.centres = below;
            right.centres = above;
            left.box = g.best.below;
            right.box = g.best.above;
        } else {
            mid = g.begin + g.size() / 2;
        }
        left.begin = g.begin;
        left.end = mid;
        right.begin = mid;
        right.end = g.end;
        if (g.best.axis < 0) {
            for (group* side : {&left, &right}) {
                gather(*side);
                side->copies_dropped = true;
            }
        }
        return true;
    }

    // The bounds of a group's boxes and centres.
    void gather(group& g) const
    {
        for (std::size_t i = g.begin; i < g.end; ++i) {
            const bvh_v4 lo = prims[i].low();
            const bvh_v4 hi = prims[i].high();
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

    build_state state;
    state.records = triangles.data();
    // Room for the most pieces the budget allows, only reserved: pages are taken
    // when written, and growing the array once the pieces are counted would move
    // it to fresh pages, which cost more than the whole build of a scene with few.
    state.prims.reserve(std::min(n + std::max(bvh_pieces_per_triangle * n, bvh_pieces_floor), bvh_max_index));
    state.prims.resize(n);
    build_state::group root;
    root.begin = 0;
    root.end = n;
    // Per triangle, the pieces it is to be cut into, once a thin one is met; and
    // how many pieces that adds over all.
    std::vector<std::uint8_t, returned_allocator<std::uint8_t>> pieces;
    std::size_t wanted = 0;
    // The one pass in record order: each triangle's box and index word, whether it
    // is thin, and the root's bounds.
    for (std::size_t i = 0; i < n; ++i) {
        const rendering_triangle& t = triangles[i];
        build_state::prim& p = state.prims[i];
        const vector& c0 = t.position(0);
        const vector& c1 = t.position(1);
        const vector& c2 = t.position(2);
        for (int a = 0; a < 3; ++a) {
            p.lo[a] = std::min({c0[a], c1[a], c2[a]});
            p.hi[a] = std::max({c0[a], c1[a], c2[a]});
        }
        const std::uint32_t word =
            static_cast<std::uint32_t>(i) | (t.material && t.material->may_trim() ? may_trim_bit : 0u);
        std::memcpy(&p.lo[3], &word, sizeof word);
        p.hi[3] = 0.0f;
        const bvh_v4 lo = p.low();
        const bvh_v4 hi = p.high();
        root.box.add(lo, hi);
        const bvh_v4 c = bvh_add(lo, hi);
        root.centres.add(c, c);
        // Thin when half the box's surface exceeds the ratio times the area, asked
        // without a root: (4 area^2 is the squared cross product). A triangle
        // without area, or not finite, is hit by no ray and stays whole.
        const float dx = p.hi[0] - p.lo[0];
        const float dy = p.hi[1] - p.lo[1];
        const float dz = p.hi[2] - p.lo[2];
        const float half_surface = dx * dy + dy * dz + dz * dx;
        const float twice_area_squared = cross_product(c1 - c0, c2 - c0).length2();
        if (twice_area_squared > 0.0f &&
            half_surface * half_surface > 0.25f * bvh_thin_ratio * bvh_thin_ratio * twice_area_squared) {
            const float ratio = 2.0f * half_surface / std::sqrt(twice_area_squared);
            const int count = static_cast<int>(std::min(std::ceil(ratio / bvh_thin_ratio), float(bvh_most_pieces)));
            if (count > 1) {
                if (pieces.empty())
                    pieces.assign(n, 1);
                pieces[i] = static_cast<std::uint8_t>(count);
                wanted += static_cast<std::size_t>(count - 1);
            }
        }
    }
    if (wanted > 0) {
        // Each thin triangle's extra pieces cut down in the same proportion to fit the
        // budget (rounded down, so that some keep one piece only).
        const std::size_t budget = std::max(bvh_pieces_per_triangle * n, bvh_pieces_floor);
        const double share = wanted > budget ? static_cast<double>(budget) / static_cast<double>(wanted) : 1.0;
        std::size_t added = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (pieces[i] > 1) {
                pieces[i] = static_cast<std::uint8_t>(1 + static_cast<int>((pieces[i] - 1) * share));
                added += pieces[i] - 1u;
            }
        }
        if (n + added <= bvh_max_index) {
            state.prims.resize(n + added);
            std::size_t end = n;
            for (std::size_t i = 0; i < n; ++i) {
                if (pieces[i] <= 1)
                    continue;
                const build_state::prim whole = state.prims[i];
                bool first = true;
                // The first piece takes the triangle's place, the others go after all.
                const auto emit = [&](const build_state::prim& piece) {
                    state.prims[first ? i : end++] = piece;
                    first = false;
                };
                state.cut(whole, pieces[i], emit);
            }
            root.end = end;
            root.box = bvh_bounds();
            root.centres = bvh_bounds();
            state.gather(root);
        }
        decltype(pieces)().swap(pieces);
    }
    // Nodes of about three leaves of one block each.
    nodes_.reserve(root.size() / 10 + 1);
    state.leaves.reserve(root.size() / 4 + 1);

    // A leaf: its blocks are numbered now, in build order, and filled once the tree
    // stands.
    const auto make_leaf = [&](const build_state::group& g, std::uint32_t& ref, std::uint32_t& count) {
        const std::size_t first = state.block_count;
        if (first + (g.size() + 3) / 4 > bvh_max_index)
            PELARN_THROW(std::overflow_error, "too many leaf entries in the ray-tracing tree");
        ref = leaf_bit | static_cast<std::uint32_t>(first);
        count = static_cast<std::uint32_t>(g.size());
        references_ += g.size();
        state.block_count += (g.size() + 3) / 4;
        state.leaves.push_back({g.begin, g.size()});
    };

    // Depth first: a node's slot is taken before its children are built, so the root
    // is node 0 and a subtree's nodes and blocks lie together.
    const auto build_node = [&](build_state::group& g, int level, auto& self) -> std::uint32_t {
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
            if (!state.split(children[pick], left, right)) {
                // A single triangle, the last of a pile of copies.
                settled[pick] = true;
                continue;
            }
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
            build_state::group& c = children[k];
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

    // The leaves' blocks, once the tree stands: the index words first, then the
    // corners, the records and corners of a few blocks ahead asked for early, as they are
    // read in no useful order. Unused lanes stay all zero: a triangle without area,
    // which every ray misses. The boxes are freed before the blocks are made: the
    // index words, a few bytes a triangle, are all the blocks need of them, and the
    // boxes and the blocks together were the largest the render ever held.
    // A lane no triangle fills; no index word is this (indices stay below bvh_max_index).
    constexpr std::uint32_t padding = 0xFFFFFFFFu;
    // The blocks whose index words are handed back in one go: a huge page of them.
    constexpr std::size_t words_dropped_together = huge_page_allocator<char>::huge_page / (4 * sizeof(std::uint32_t));
    std::vector<std::uint32_t, returned_allocator<std::uint32_t>> words(state.block_count * 4, padding);
    std::size_t at = 0;
    for (const build_state::leaf_run& run : state.leaves) {
        for (std::size_t k = 0; k < run.size; ++k)
            words[4 * at + k] = state.prims[run.begin + k].word();
        at += (run.size + 3) / 4;
    }
    decltype(state.prims)().swap(state.prims);
    decltype(state.leaves)().swap(state.leaves);
    // The blocks are written one by one, not zeroed all first, and the index words
    // read are handed back to the system as the blocks fill: the words of all blocks
    // and all the blocks are then never held together.
    blocks_.reserve(state.block_count);
    constexpr std::size_t ahead = 4;
    const std::size_t block_total = state.block_count;
    std::size_t words_dropped = 0;
    for (at = 0; at < block_total; ++at) {
        if (at - words_dropped >= words_dropped_together) {
            release_free_bytes(words.data() + 4 * words_dropped, 4 * (at - words_dropped) * sizeof(std::uint32_t));
            words_dropped = at;
        }
        // Two steps: the records of the blocks two distances ahead, then the corners
        // of those one distance ahead, whose records have arrived by then.
        if (at + 2 * ahead < block_total) {
            for (int lane = 0; lane < 4; ++lane) {
                const std::uint32_t word = words[4 * (at + 2 * ahead) + lane];
                if (word == padding)
                    continue;
                const rendering_triangle& t = triangles[record_of(word)];
                __builtin_prefetch(&t);
            }
        }
        if (at + ahead < block_total) {
            for (int lane = 0; lane < 4; ++lane) {
                const std::uint32_t word = words[4 * (at + ahead) + lane];
                if (word == padding)
                    continue;
                const rendering_triangle& t = triangles[record_of(word)];
                for (int c = 0; c < 3; ++c)
                    __builtin_prefetch(&t.position(c));
            }
        }
        block& b = blocks_.emplace_back();
        for (int lane = 0; lane < 4; ++lane) {
            const std::uint32_t word = words[4 * at + lane];
            if (word == padding)
                continue;
            b.index[lane] = word;
            const rendering_triangle& t = triangles[record_of(word)];
            for (int c = 0; c < 3; ++c) {
                const vector& p = t.position(c);
                for (int a = 0; a < 3; ++a)
                    b.corners[c][a][lane] = p[a];
            }
        }
    }
}

void triangles_kd_tree::clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    triangles_ = nullptr;
    triangle_count_ = 0;
    references_ = 0;
}

std::size_t triangles_kd_tree::memory_bytes() const
{
    return nodes_.capacity() * sizeof(node) + blocks_.capacity() * sizeof(block);
}

} // namespace pelarn
