#include "rendering/triangles_kd_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "materials/rendering_material.h"
#include "rendering/bvh_prim.h"
#include "rendering/rendering_triangle.h"
#include "rendering/thin_triangle_cutter.h"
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

// The build's working data: one box per triangle, reordered in place as groups are
// split.
struct triangles_kd_tree::build_state {
    using prim = bvh_prim;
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

    bvh_prim_array prims;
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

    build_state state;
    state.records = triangles.data();
    // Room for the most pieces the budget allows, only reserved: pages are taken
    // when written, and growing the array once the pieces are counted would move
    // it to fresh pages, which cost more than the whole build of a scene with few.
    state.prims.reserve(std::min(n + thin_triangle_cutter::piece_budget(n), bvh_max_index));
    state.prims.resize(n);
    build_state::group root;
    root.begin = 0;
    root.end = n;
    thin_triangle_cutter cutter(triangles.data(), n);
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
        cutter.note(i, p, c0, c1, c2);
    }
    if (cutter.cut(state.prims, bvh_max_index)) {
        root.end = state.prims.size();
        root.box = bvh_bounds();
        root.centres = bvh_bounds();
        state.gather(root);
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
