// The ray-tracing index over all triangles of a render: a bounding volume hierarchy
// with eight children per node (not, despite the class's old name, a kd-tree). Built
// once per render, then read by every rendering thread at once without locks.
//
// Rule: every point of a triangle lies in the box of a leaf that lists it, and every
// box encloses the parts of triangles it stands for, so a ray meets a triangle at a
// point only inside boxes it enters. Most triangles are listed once, with their whole
// box. A thin one lying across the axes, whose box is far larger than itself, is
// listed once per piece it is cut into, each listing with the box of its own piece
// only (see `thin_triangle_cutter`): a fan of triangles round one vertex is made of
// such triangles, and whole, every one of their boxes reaches the shared corner, so a
// ray anywhere on the fan would enter a fixed share of all of them. A query visits every box whose
// interval along the ray (stretched by a slack that covers rounding) starts no later
// than the best hit so far, nearest box first: the box holding the nearest hit point
// is always visited, and a triangle met again in another listing gives the same
// distance and weights bit for bit (every listing holds the same corners), which the
// tie rule (of equal distances the later record wins) then passes over. The one
// triangle left out is an exact copy of a later triangle (the same corners, face
// normal and no cutting away) in a pile that no plane separates: it answers every
// ray as the later one does and loses every tie to it.
//
// Choices, made for single-ray speed and a fast build:
// - the build is a binned surface-area heuristic over the listings' box centres,
//   which sorts one array of boxes in place. The pieces of thin triangles are made
//   before it (`thin_triangle_cutter`, which says what a fan costs whatever is done),
//   and their number is bounded by a budget proportional to the triangle count, so
//   the build stays linear in memory and near n log n; an ordinary scene has few
//   thin triangles and is built as before;
// - a node holds the boxes of its eight children coordinate by coordinate, so two
//   four-lane SIMD tests check all of them against the ray's precomputed reciprocal
//   direction; eight rather than four halves the depth, and so the chain of memory
//   fetches a random ray waits on, which measured faster on every bench scene;
// - where the processor has eight-lane SIMD (AVX2), the build chooses once that the
//   queries test a node's eight boxes, and a leaf's two blocks, in one go; both
//   paths do the same operations in the same order, so they find the same hits, and
//   the four-lane path stays the one every x86-64 runs;
// - what the ray test reads of a leaf's triangles (their three corners, not a corner
//   and two edges: the test is watertight only when a corner shared by triangles is
//   the same float in each of them) is copied into blocks of four, coordinate by
//   coordinate, with the four record indices, the leaves' blocks in the order the build visits them (lanes past a
//   leaf's count are all-zero triangles that nothing hits);
// - whether a triangle's material may cut it away is asked once, at the build, and
//   kept in its index word, so a candidate hit costs no visit to the record;
// - the face normals, read only for a hit, are not kept: the side test computes one
//   from the block's corners, as `rendering_triangle::face_normal` does from the
//   record's (the same floats, so the same bits), for the few candidates that reach
//   it; kept, they would cost 12 bytes a triangle at the render's peak.
// Nothing here is written during traversal; the per-ray state lives in `traversal`.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/rendering_triangle.h"
#include "util/huge_page_allocator.h"

#if defined(__SSE2__) || defined(_M_X64)
#define PELARN_TREE_SSE 1
#include <xmmintrin.h>
#else
#define PELARN_TREE_SSE 0
#endif
// Whether the eight-lane code is compiled (it runs only where the processor has AVX2).
// Left defined: the tracer and the tests ask it too.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PELARN_TREE_AVX2 1
#include <immintrin.h>
#else
#define PELARN_TREE_AVX2 0
#endif

namespace pelarn {

class triangles_kd_tree {
public:
    // Deepest tree built whatever depth is asked for, in levels of nodes;
    // it also bounds the traversal stack. The automatic depth stays far below it.
    static constexpr int max_depth = 64;
    // Children per node: a multiple of four, the lanes of one SIMD box test.
    static constexpr int width = 8;
    // A child reference with this bit names a leaf (its first block), else a node.
    static constexpr std::uint32_t leaf_bit = 0x80000000u;

    // How the queries test boxes and triangles: four lanes at a time (SSE, or plain
    // C++ without it), or eight (AVX2).
    enum class simd_path { four_lanes, eight_lanes };
    // The widest path this processor runs.
    static simd_path widest_path();

    // One node: the boxes of its children, coordinate by coordinate (rows: low x,
    // high x, low y, high y, low z, high z), what each child is, and for a leaf how
    // many triangles it holds. An unused slot is an empty leaf with an empty box
    // (low +infinity, high -infinity), which no ray enters.
    struct alignas(64) node {
        float bounds[6][width];
        std::uint32_t child[width];
        std::uint32_t count[width];

        bool is_leaf(int k) const { return (child[k] & leaf_bit) != 0; }
        std::uint32_t first_block(int k) const { return child[k] & ~leaf_bit; }
        float lo(int k, int axis) const { return bounds[2 * axis][k]; }
        float hi(int k, int axis) const { return bounds[2 * axis + 1][k]; }
    };

    // Set in a block's index word when the triangle's material may cut it away.
    static constexpr std::uint32_t may_trim_bit = 0x80000000u;

    // Four triangles as the ray test reads them: each coordinate of each corner
    // (corners[corner][axis][lane]), for the four lanes; and each lane's record index,
    // with `may_trim_bit` (0 in unused lanes).
    struct alignas(16) block {
        float corners[3][3][4];
        std::uint32_t index[4];
    };

    // The record index in a block's index word.
    static std::uint32_t record_of(std::uint32_t word) { return word & ~may_trim_bit; }

    // The triangles of one leaf: `count` of them in consecutive blocks (the last one
    // padded).
    struct leaf_list {
        const block* blocks = nullptr;
        std::uint32_t count = 0;
    };

    // The state of one query: not shared, never allocated.
    class traversal {
    private:
        friend class triangles_kd_tree;
        friend struct eight_lane_boxes;
        struct entry {
            std::uint32_t ref;
            std::uint32_t count;
            float t_near;
        };
        float origin_[3];
        float inverse_[3];
        // Per axis, the row of a node's bounds the ray enters through (low for a
        // direction of + or +0) and the row it leaves through.
        int near_row_[3];
        int far_row_[3];
        // How far, in ray parameter, a box's interval is stretched at each end, per unit
        // of the box's reach from the origin (the largest coordinate of its corners
        // less the ray's origin): the rounding of the box test and of the test of a
        // triangle inside it both grow with the corners' coordinates in the ray's frame,
        // not in the world's, and stay below it. So where a scene stands, or a part of
        // it far from the rest, widens no box that the ray passes near.
        float slack_ = 0.0f;
        int top_ = 0;
        entry stack_[(width - 1) * max_depth + width];
    };

    triangles_kd_tree() = default;
    triangles_kd_tree(const triangles_kd_tree&) = delete;
    triangles_kd_tree& operator=(const triangles_kd_tree&) = delete;

    // Builds over the records, which must neither move nor change until `clear`.
    // `box` encloses the triangles. First each
    // thin triangle (its box many times larger than itself) is cut into pieces, the
    // more the thinner it is, within a budget of pieces proportional to the triangle
    // count. Then a group of more than `leaf_size` listings is split (at most
    // `width` - 1 times into the children of a node) where the binned surface-area
    // heuristic over the listings' box centres finds the cheapest plane, or in two
    // halves of equal count when the centres cannot be told apart (after leaving out
    // the exact copies of later triangles among them); a smaller group is split too
    // when the heuristic finds that cheaper than testing its triangles (never one of
    // four or fewer, a single block). depth <= 0 asks for the automatic depth,
    // truncate(8 + 1.3 ln N); a group at the depth limit becomes a leaf whatever its
    // size.
    void build(const std::vector<rendering_triangle>& triangles, const bounding_box& box, int leaf_size,
               int depth);
    // Frees every node; the tree is then empty.
    void clear();
    // The widest path the next builds may choose (the widest the processor runs, by
    // default): a test holds the four-lane path against the eight-lane one.
    void limit_path(simd_path most) { path_limit_ = most; }
    // The path the last build chose.
    simd_path path() const { return path_; }

    // True before the first build and after `clear`.
    bool empty() const { return nodes_.empty(); }
    const bounding_box& box() const { return box_; }
    int leaf_size() const { return leaf_size_; }
    // The depth limit of the last build, in node levels (the root is level 0).
    int depth() const { return depth_; }
    std::size_t triangle_count() const { return triangle_count_; }
    const rendering_triangle& triangle(std::uint32_t index) const { return triangles_[index]; }
    vector face_normal(std::uint32_t index) const { return triangles_[index].face_normal(); }
    // The root is the first node.
    const std::vector<node, huge_page_allocator<node>>& nodes() const { return nodes_; }
    // The record index of the i-th triangle of the leaf whose first block is given.
    std::uint32_t leaf_record(std::uint32_t first_block, std::uint32_t i) const
    {
        return record_of(blocks_[first_block + i / 4].index[i % 4]);
    }
    // The index word of that lane, `may_trim_bit` included; 0 for a padding lane.
    std::uint32_t leaf_word(std::uint32_t first_block, std::uint32_t i) const
    {
        return blocks_[first_block + i / 4].index[i % 4];
    }
    // Leaf entries over all leaves: every triangle once per piece, copies left out
    // aside.
    std::size_t reference_count() const { return references_; }
    // Bytes held by the built structure (nodes and blocks).
    std::size_t memory_bytes() const;

    // Which children of a node the ray enters within [0, t_limit], as bits, and
    // where: four lanes at a time.
    struct four_lane_boxes {
        static int enter(const traversal& state, const node& n, float t_limit, float* t_near);
    };

    // The first leaf along the ray, or false when the ray meets no box or the tree is
    // empty. The ray is followed from parameter 0 up to `t_max`. `Boxes` is how the
    // children of a node are tested: `four_lane_boxes`, or the eight-lane test that
    // only code compiled for AVX2 may use (the same answers, bit for bit).
    template <class Boxes = four_lane_boxes>
    bool first_leaf(traversal& state, const vector& origin, const vector& direction, float t_max,
                    leaf_list& leaf) const
    {
        return start(state, origin, direction) && next_leaf<Boxes>(state, t_max, leaf);
    }
    // The next leaf, nearest box first, whose interval starts at or before `t_limit`
    // (the distance of the best hit so far); false when there is none.
    template <class Boxes = four_lane_boxes>
    bool next_leaf(traversal& state, float t_limit, leaf_list& leaf) const;

private:
    struct build_state;

    // Sets up the state for a ray; false for a ray that can hit nothing, or an empty
    // tree.
    bool start(traversal& state, const vector& origin, const vector& direction) const;
    // Asks for the cache lines of a child node or leaf block ahead of their use.
    void prefetch_child(std::uint32_t ref) const
    {
#if PELARN_TREE_SSE
        const char* line = (ref & leaf_bit) != 0 ? reinterpret_cast<const char*>(blocks_.data() + (ref & ~leaf_bit))
                                                 : reinterpret_cast<const char*>(nodes_.data() + ref);
        const std::size_t bytes = (ref & leaf_bit) != 0 ? sizeof(block) : sizeof(node);
        for (std::size_t at = 0; at < bytes; at += 64)
            _mm_prefetch(line + at, _MM_HINT_T0);
#else
        (void)ref;
#endif
    }

    bounding_box box_;
    int leaf_size_ = 0;
    int depth_ = 0;
    simd_path path_limit_ = simd_path::eight_lanes;
    simd_path path_ = simd_path::four_lanes;
    const rendering_triangle* triangles_ = nullptr;
    std::size_t triangle_count_ = 0;
    std::size_t references_ = 0;
    // On huge pages where the system offers them: a random ray's walk through a large
    // scene otherwise misses the address translation cache at nearly every step.
    std::vector<node, huge_page_allocator<node>> nodes_;
    std::vector<block, huge_page_allocator<block>> blocks_;
};

// ---- traversal, inline: it runs for every ray ------------------------------------

inline int triangles_kd_tree::four_lane_boxes::enter(const traversal& state, const node& n, float t_limit,
                                                     float* t_near)
{
#if PELARN_TREE_SSE
    // Each operation keeps its running value as the second operand: SSE's min and
    // max return that one when the other is not a number (0 times infinity, for a
    // ray parallel to a box face and starting on it), and such a slab then limits
    // nothing, which only ever visits more.
    // Written out per axis: the walk spends most of its time here.
    const int* nr = state.near_row_;
    const int* fr = state.far_row_;
    const __m128 per_reach = _mm_set1_ps(state.slack_);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 limit = _mm_set1_ps(t_limit);
    const __m128 origin[3] = {_mm_set1_ps(state.origin_[0]), _mm_set1_ps(state.origin_[1]),
                              _mm_set1_ps(state.origin_[2])};
    const __m128 inverse[3] = {_mm_set1_ps(state.inverse_[0]), _mm_set1_ps(state.inverse_[1]),
                               _mm_set1_ps(state.inverse_[2])};
    int mask = 0;
    for (int g = 0; g < width; g += 4) {
        const __m128 ax0 = _mm_sub_ps(_mm_load_ps(n.bounds[nr[0]] + g), origin[0]);
        const __m128 ax1 = _mm_sub_ps(_mm_load_ps(n.bounds[fr[0]] + g), origin[0]);
        const __m128 ay0 = _mm_sub_ps(_mm_load_ps(n.bounds[nr[1]] + g), origin[1]);
        const __m128 ay1 = _mm_sub_ps(_mm_load_ps(n.bounds[fr[1]] + g), origin[1]);
        const __m128 az0 = _mm_sub_ps(_mm_load_ps(n.bounds[nr[2]] + g), origin[2]);
        const __m128 az1 = _mm_sub_ps(_mm_load_ps(n.bounds[fr[2]] + g), origin[2]);
        const __m128 reach = _mm_max_ps(
            _mm_max_ps(_mm_max_ps(_mm_andnot_ps(sign, ax0), _mm_andnot_ps(sign, ax1)),
                       _mm_max_ps(_mm_andnot_ps(sign, ay0), _mm_andnot_ps(sign, ay1))),
            _mm_max_ps(_mm_andnot_ps(sign, az0), _mm_andnot_ps(sign, az1)));
        const __m128 slack = _mm_mul_ps(reach, per_reach);
        const __m128 x0 = _mm_mul_ps(ax0, inverse[0]);
        const __m128 x1 = _mm_mul_ps(ax1, inverse[0]);
        const __m128 y0 = _mm_mul_ps(ay0, inverse[1]);
        const __m128 y1 = _mm_mul_ps(ay1, inverse[1]);
        const __m128 z0 = _mm_mul_ps(az0, inverse[2]);
        const __m128 z1 = _mm_mul_ps(az1, inverse[2]);
        const __m128 near =
            _mm_sub_ps(_mm_max_ps(z0, _mm_max_ps(y0, _mm_max_ps(x0, _mm_setzero_ps()))), slack);
        const __m128 far = _mm_add_ps(_mm_min_ps(z1, _mm_min_ps(y1, _mm_min_ps(x1, limit))), slack);
        _mm_storeu_ps(t_near + g, near);
        mask |= _mm_movemask_ps(_mm_cmple_ps(near, far)) << g;
    }
    return mask;
#else
    int mask = 0;
    for (int k = 0; k < width; ++k) {
        float near = 0.0f;
        float far = t_limit;
        float reach = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float a0 = n.bounds[state.near_row_[a]][k] - state.origin_[a];
            const float a1 = n.bounds[state.far_row_[a]][k] - state.origin_[a];
            const float t0 = a0 * state.inverse_[a];
            const float t1 = a1 * state.inverse_[a];
            near = t0 > near ? t0 : near;
            far = t1 < far ? t1 : far;
            reach = std::fabs(a0) > reach ? std::fabs(a0) : reach;
            reach = std::fabs(a1) > reach ? std::fabs(a1) : reach;
        }
        const float slack = reach * state.slack_;
        near -= slack;
        far += slack;
        t_near[k] = near;
        if (near <= far)
            mask |= 1 << k;
    }
    return mask;
#endif
}

inline bool triangles_kd_tree::start(traversal& state, const vector& origin, const vector& direction) const
{
    if (nodes_.empty())
        return false;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    // A ray that is not finite, or has no direction, hits no triangle: every lane of
    // the triangle test then fails. x - x is 0 for a finite x and not a number for any
    // other, so one comparison covers the six coordinates. Written out, as is the rest:
    // a shadow ray sets all this up to test only a few boxes.
    const float finite = ((o[0] - o[0]) + (o[1] - o[1])) + ((o[2] - o[2]) + (d[0] - d[0])) +
                         ((d[1] - d[1]) + (d[2] - d[2]));
    if (!(finite == 0.0f) || (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f))
        return false;
    const float dx = std::fabs(d[0]);
    const float dy = std::fabs(d[1]);
    const float dz = std::fabs(d[2]);
    const float longest = dx > dy ? (dx > dz ? dx : dz) : (dy > dz ? dy : dz);
    float inverse_longest;
#if PELARN_TREE_SSE
    // The three inverses and that of the longest coordinate in one division.
    alignas(16) float inverses[4];
    _mm_store_ps(inverses, _mm_div_ps(_mm_set1_ps(1.0f), _mm_setr_ps(d[0], d[1], d[2], longest)));
    state.inverse_[0] = inverses[0];
    state.inverse_[1] = inverses[1];
    state.inverse_[2] = inverses[2];
    inverse_longest = inverses[3];
#else
    for (int a = 0; a < 3; ++a)
        state.inverse_[a] = 1.0f / d[a];
    inverse_longest = 1.0f / longest;
#endif
    state.origin_[0] = o[0];
    state.origin_[1] = o[1];
    state.origin_[2] = o[2];
    const int nx = std::signbit(d[0]) ? 1 : 0;
    const int ny = std::signbit(d[1]) ? 1 : 0;
    const int nz = std::signbit(d[2]) ? 1 : 0;
    state.near_row_[0] = nx;
    state.far_row_[0] = 1 - nx;
    state.near_row_[1] = 2 + ny;
    state.far_row_[1] = 3 - ny;
    state.near_row_[2] = 4 + nz;
    state.far_row_[2] = 5 - nz;
    // 2^-14 of a box's reach, in units of the ray parameter; the direction's largest
    // coordinate stands in for its length (up to 1.8 times more slack, never less),
    // which saves a square root per ray.
    state.slack_ = 0x1p-14f * inverse_longest;
    state.top_ = 1;
    state.stack_[0] = {0u, 0u, 0.0f};
    return true;
}

template <class Boxes>
inline bool triangles_kd_tree::next_leaf(traversal& state, float t_limit, leaf_list& leaf) const
{
    const node* nodes = nodes_.data();
    while (state.top_ > 0) {
        traversal::entry e = state.stack_[--state.top_];
        // Boxes may overlap, so one beyond the best hit is dropped without ending the
        // loop: a nearer one may lie beneath it.
        if (e.t_near > t_limit)
            continue;
        while ((e.ref & leaf_bit) == 0) {
            const node& n = nodes[e.ref];
            float t_near[width];
            int mask = Boxes::enter(state, n, t_limit, t_near);
            if (mask == 0)
                break;
            const int first = __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
            traversal::entry a{n.child[first], n.count[first], t_near[first]};
            if (mask == 0) {
                // One child entered, the common case deep down: no stack at all.
                e = a;
                continue;
            }
            // Fetched while the nearer children are handled: the walk waits on memory
            // more than on arithmetic.
            prefetch_child(a.ref);
            const int second = __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
            traversal::entry b{n.child[second], n.count[second], t_near[second]};
            prefetch_child(b.ref);
            traversal::entry* stack = state.stack_;
            if (mask == 0) {
                // Two: the far one waits on the stack, chosen without a branch.
                const bool a_nearer = a.t_near <= b.t_near;
                stack[state.top_++] = a_nearer ? b : a;
                e = a_nearer ? a : b;
                continue;
            }
            // Three or more: all go on the stack, sorted with the farthest at the
            // bottom, and the nearest is taken back off.
            const int base = state.top_;
            int top = base;
            const auto insert = [&](const traversal::entry& c) {
                int j = top;
                while (j > base && stack[j - 1].t_near < c.t_near) {
                    stack[j] = stack[j - 1];
                    --j;
                }
                stack[j] = c;
                ++top;
            };
            insert(a);
            insert(b);
            while (mask != 0) {
                const int k = __builtin_ctz(static_cast<unsigned>(mask));
                mask &= mask - 1;
                const traversal::entry c{n.child[k], n.count[k], t_near[k]};
                prefetch_child(c.ref);
                insert(c);
            }
            e = stack[--top];
            state.top_ = top;
        }
        if ((e.ref & leaf_bit) != 0 && e.count != 0) {
            const std::uint32_t first = e.ref & ~leaf_bit;
            leaf.count = e.count;
            leaf.blocks = blocks_.data() + first;
            return true;
        }
    }
    return false;
}

#if PELARN_TREE_AVX2
// The children test in eight lanes at once, for code compiled for AVX2 (a query
// function with target("avx2") that inlines everything it calls): the four-lane
// test's operations in the same order, so the same answers.
struct eight_lane_boxes {
    __attribute__((target("avx2"))) static int enter(const triangles_kd_tree::traversal& state,
                                                     const triangles_kd_tree::node& n, float t_limit, float* t_near)
    {
        const int* nr = state.near_row_;
        const int* fr = state.far_row_;
        const __m256 ox = _mm256_broadcast_ss(&state.origin_[0]);
        const __m256 oy = _mm256_broadcast_ss(&state.origin_[1]);
        const __m256 oz = _mm256_broadcast_ss(&state.origin_[2]);
        const __m256 ix = _mm256_broadcast_ss(&state.inverse_[0]);
        const __m256 iy = _mm256_broadcast_ss(&state.inverse_[1]);
        const __m256 iz = _mm256_broadcast_ss(&state.inverse_[2]);
        const __m256 ax0 = _mm256_sub_ps(_mm256_load_ps(n.bounds[nr[0]]), ox);
        const __m256 ax1 = _mm256_sub_ps(_mm256_load_ps(n.bounds[fr[0]]), ox);
        const __m256 ay0 = _mm256_sub_ps(_mm256_load_ps(n.bounds[nr[1]]), oy);
        const __m256 ay1 = _mm256_sub_ps(_mm256_load_ps(n.bounds[fr[1]]), oy);
        const __m256 az0 = _mm256_sub_ps(_mm256_load_ps(n.bounds[nr[2]]), oz);
        const __m256 az1 = _mm256_sub_ps(_mm256_load_ps(n.bounds[fr[2]]), oz);
        const __m256 sign = _mm256_set1_ps(-0.0f);
        const __m256 reach = _mm256_max_ps(
            _mm256_max_ps(_mm256_max_ps(_mm256_andnot_ps(sign, ax0), _mm256_andnot_ps(sign, ax1)),
                          _mm256_max_ps(_mm256_andnot_ps(sign, ay0), _mm256_andnot_ps(sign, ay1))),
            _mm256_max_ps(_mm256_andnot_ps(sign, az0), _mm256_andnot_ps(sign, az1)));
        const __m256 slack = _mm256_mul_ps(reach, _mm256_broadcast_ss(&state.slack_));
        const __m256 x0 = _mm256_mul_ps(ax0, ix);
        const __m256 x1 = _mm256_mul_ps(ax1, ix);
        const __m256 y0 = _mm256_mul_ps(ay0, iy);
        const __m256 y1 = _mm256_mul_ps(ay1, iy);
        const __m256 z0 = _mm256_mul_ps(az0, iz);
        const __m256 z1 = _mm256_mul_ps(az1, iz);
        const __m256 near = _mm256_sub_ps(
            _mm256_max_ps(z0, _mm256_max_ps(y0, _mm256_max_ps(x0, _mm256_setzero_ps()))), slack);
        const __m256 far = _mm256_add_ps(
            _mm256_min_ps(z1, _mm256_min_ps(y1, _mm256_min_ps(x1, _mm256_set1_ps(t_limit)))), slack);
        _mm256_storeu_ps(t_near, near);
        return _mm256_movemask_ps(_mm256_cmp_ps(near, far, _CMP_LE_OQ));
    }
};
#endif

} // namespace pelarn

#undef PELARN_TREE_SSE
