// A spatial tree of balls over a box: each sample reaches the points within its
// reach of its centre, and is stored by value in every node its ball's bounding cube
// overlaps, at the first level where the nodes are no larger than that cube (or at
// the deepest level). A lookup then walks the one path from the root toward its
// point and is shown every sample that reaches the point (the ball's surface
// included), in the order of insertion, and no other.
//
// `Process` is the visitor of a lookup: `bool visit_sample(const vector& point,
// const Sample& sample)` returns false to end the walk.
//
// Lookups may run while one insert runs (inserts must not overlap each other): a
// node, once linked in, never moves, and a node's samples lie in one array that is
// only appended to or copied into a larger one, the smaller kept until the tree goes,
// each publishing how many of its samples are filled. So lookups take no lock and
// never wait for an insert; they see each sample whole or not at all, in the order of
// insertion.
//
// The layout is chosen here rather than left to where the heap and the build happen
// to put things, since a lookup's speed hangs on it: each node is one cache line
// (children by index, not pointer), nodes lie in large line-aligned blocks, and each
// node's samples lie one after the other from a line boundary, so a lookup reads one
// line per level and then its samples straight through. Most samples on a path do
// not reach the point, so beside the samples each node keeps their balls four to a
// cache line, one coordinate per row: four balls are tested at once, and only the
// samples that reach the point are read at all. The writer's own bookkeeping sits on
// lines of its own, apart from what lookups read.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#define PELARN_OCTREE_SSE 1
#include <xmmintrin.h>
#else
#define PELARN_OCTREE_SSE 0
#endif

#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/bounding_box_measures.h"

namespace pelarn {

// Line-aligned memory handed out in pieces by one writer and freed all at once.
class aligned_arena {
public:
    static constexpr std::size_t line_bytes = 64;

    aligned_arena() = default;
    aligned_arena(const aligned_arena&) = delete;
    aligned_arena& operator=(const aligned_arena&) = delete;

    // `bytes` rounded up to whole lines, starting on a line; it stays where it is
    // until the arena goes.
    void* allocate(std::size_t bytes)
    {
        bytes = (bytes + line_bytes - 1) / line_bytes * line_bytes;
        // A piece larger than a quarter block gets a block of its own, so that little
        // of a block is left unused.
        if (bytes > block_bytes / 4) return new_block(bytes);
        if (bytes > left_) {
            next_ = static_cast<std::byte*>(new_block(block_bytes));
            left_ = block_bytes;
        }
        void* piece = next_;
        next_ += bytes;
        left_ -= bytes;
        return piece;
    }

private:
    static constexpr std::size_t block_bytes = std::size_t(1) << 16;
    struct block_delete {
        void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t(line_bytes)); }
    };

    void* new_block(std::size_t bytes)
    {
        blocks_.emplace_back(static_cast<std::byte*>(::operator new[](bytes, std::align_val_t(line_bytes))));
        return blocks_.back().get();
    }

    std::vector<std::unique_ptr<std::byte[], block_delete>> blocks_;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
};

// The balls of four samples of a node, one row per coordinate, so that one lookup
// tests all four at once.
struct alignas(aligned_arena::line_bytes) ball_quad {
    static constexpr int lanes = 4;
    float x[lanes];
    float y[lanes];
    float z[lanes];
    // The squared reach, as the reach times itself.
    float reach2[lanes];

    // Whether the ball in `lane` reaches `point`. The squared distance is summed as
    // vector::length2 sums it, and the test is written as "not farther", so that a
    // process repeating the test on the sample gets the same answer, NaN included.
    bool reaches(int lane, const vector& point) const
    {
        const float dx = point.x - x[lane];
        const float dy = point.y - y[lane];
        const float dz = point.z - z[lane];
        return !(dx * dx + dy * dy + dz * dz > reach2[lane]);
    }

    // Bit `lane` set for each ball that reaches `point`: the test above, lane by lane.
    unsigned reaching(const vector& point) const
    {
#if PELARN_OCTREE_SSE
        const __m128 dx = _mm_sub_ps(_mm_set1_ps(point.x), _mm_load_ps(x));
        const __m128 dy = _mm_sub_ps(_mm_set1_ps(point.y), _mm_load_ps(y));
        const __m128 dz = _mm_sub_ps(_mm_set1_ps(point.z), _mm_load_ps(z));
        const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(t, _mm_load_ps(reach2))));
#else
        unsigned mask = 0;
        for (int lane = 0; lane < lanes; ++lane) mask |= unsigned(reaches(lane, point)) << lane;
        return mask;
#endif
    }
};
static_assert(sizeof(ball_quad) == aligned_arena::line_bytes, "four balls are one cache line");

template <class Sample, class Process>
class octree {
public:
    // Samples are copied as bytes when a node's array grows.
    static_assert(std::is_trivially_copyable<Sample>::value, "octree samples must be trivially copyable");

    static constexpr int child_count = 8;
    // Bits of a child index: set means the upper half (centre to max) on that axis.
    static constexpr int upper_x_bit = 4;
    static constexpr int upper_y_bit = 2;
    static constexpr int upper_z_bit = 1;

    using node_index = std::uint32_t;

    // One cache line. A child is an index into the tree's nodes, 0 for none (0 is the
    // root, nobody's child); the samples and their balls, count first, are published
    // by the writer.
    struct alignas(aligned_arena::line_bytes) node {
        node()
        {
            for (std::atomic<node_index>& c : children) c.store(0, std::memory_order_relaxed);
        }
        node(const node&) = delete;
        node& operator=(const node&) = delete;

        std::array<std::atomic<node_index>, child_count> children;
        std::atomic<int> sample_count{0};
        // Only the writer reads or changes it; always a whole number of quads.
        int sample_capacity = 0;
        std::atomic<const ball_quad*> balls{nullptr};
        std::atomic<const Sample*> samples{nullptr};
    };
    static_assert(sizeof(node) == aligned_arena::line_bytes, "an octree node is one cache line");

    octree(const bounding_box& box, int max_depth) : box_(box), max_depth_(max_depth) { make_node(); }
    octree(const octree&) = delete;
    octree& operator=(const octree&) = delete;
    virtual ~octree()
    {
        for (std::atomic<node*>& b : node_blocks_) delete[] b.load(std::memory_order_relaxed);
    }

    const bounding_box& box() const { return box_; }
    int max_depth() const { return max_depth_; }
    const node& root() const { return at(0); }
    // The child `index` of `n`; null while it has none.
    const node* child(const node& n, int index) const
    {
        const node_index c = n.children[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
        return c ? &at(c) : nullptr;
    }
    static int sample_count(const node& n) { return n.sample_count.load(std::memory_order_acquire); }

    // Visits the samples on the path toward `point` that reach it, root first; a point
    // outside the tree's box (its bounds count as inside) visits nothing.
    void find(const vector& point, Process& process) const
    {
        if (!contains(box_, point)) return;
        visit(root(), box_, point, process);
    }

    // A sample whose ball, `reach` around `centre`, need not lie in the tree's box: its
    // bounding cube is compared only with node centres.
    void insert(const Sample& sample, const vector& centre, float reach)
    {
        const vector half(reach, reach, reach);
        insert_node(0, box_, sample, ball{centre, reach * reach}, make_box(centre - half, centre + half), 0);
    }

    // The octant `index` of `box`, split at `centre`.
    static bounding_box child_box(const bounding_box& box, const vector& centre, int index)
    {
        vector lo = box_min(box);
        vector hi = box_max(box);
        (index & upper_x_bit ? lo.x : hi.x) = centre.x;
        (index & upper_y_bit ? lo.y : hi.y) = centre.y;
        (index & upper_z_bit ? lo.z : hi.z) = centre.z;
        return make_box(lo, hi);
    }

    // The child of a node centred at `centre` that a lookup of `point` descends into;
    // a coordinate equal to the centre's goes to the lower half.
    static int child_index(const vector& centre, const vector& point)
    {
        return (point.x > centre.x ? upper_x_bit : 0) | (point.y > centre.y ? upper_y_bit : 0) |
               (point.z > centre.z ? upper_z_bit : 0);
    }

private:
    // Nodes lie in blocks that double in size: block b holds first_block_nodes x 2^b
    // nodes, so a fixed table of blocks covers every index and never moves.
    static constexpr node_index first_block_nodes = 512;
    static constexpr int node_block_count = 23;
    static constexpr int first_sample_capacity = 4;
    // Arrays grow from full to twice as large, so they always hold whole quads.
    static_assert(first_sample_capacity % ball_quad::lanes == 0, "a node's balls fill whole quads");

    static bool contains(const bounding_box& b, const vector& p)
    {
        return p.x >= b.min_x && p.x <= b.max_x && p.y >= b.min_y && p.y <= b.max_y && p.z >= b.min_z &&
               p.z <= b.max_z;
    }

    static float diagonal2(const bounding_box& b) { return (box_max(b) - box_min(b)).length2(); }

    static void locate(node_index index, int& block, node_index& offset)
    {
        const node_index in_firsts = index / first_block_nodes + 1;
        block = 0;
        while (in_firsts >> (block + 1)) ++block;
        offset = index - first_block_nodes * ((node_index(1) << block) - 1);
    }

    // A node linked in (or the root): its block was published before its index.
    const node& at(node_index index) const
    {
        int block = 0;
        node_index offset = 0;
        locate(index, block, offset);
        return node_blocks_[static_cast<std::size_t>(block)].load(std::memory_order_acquire)[offset];
    }
    node& writable(node_index index) { return const_cast<node&>(at(index)); }

    // A new empty node, not linked in yet (writer only).
    node_index make_node()
    {
        const node_index index = node_total_++;
        int block = 0;
        node_index offset = 0;
        locate(index, block, offset);
        if (offset == 0)
            node_blocks_[static_cast<std::size_t>(block)].store(new node[first_block_nodes << block],
                                                                std::memory_order_release);
        return index;
    }

    // Where an inserted sample reaches.
    struct ball {
        vector centre;
        float reach2;
    };

    // Appends, growing the arrays into new ones twice as large when they are full; the
    // old ones stay for the lookups that still read them (writer only). A node's balls
    // and samples share one piece of memory, the balls' quads first.
    void append(node& n, const Sample& sample, const ball& b)
    {
        const int count = n.sample_count.load(std::memory_order_relaxed);
        auto* quads = const_cast<ball_quad*>(n.balls.load(std::memory_order_relaxed));
        auto* items = const_cast<Sample*>(n.samples.load(std::memory_order_relaxed));
        if (count == n.sample_capacity) {
            const int capacity = count ? 2 * count : first_sample_capacity;
            const std::size_t quad_count = std::size_t(capacity / ball_quad::lanes);
            void* piece =
                sample_store_.allocate(sizeof(ball_quad) * quad_count + sizeof(Sample) * std::size_t(capacity));
            auto* grown_quads = static_cast<ball_quad*>(piece);
            auto* grown_items = reinterpret_cast<Sample*>(grown_quads + quad_count);
            if (count) {
                const std::size_t whole_quads = std::size_t(count / ball_quad::lanes);
                std::memcpy(static_cast<void*>(grown_quads), quads, sizeof(ball_quad) * whole_quads);
                std::memcpy(static_cast<void*>(grown_items), items, sizeof(Sample) * std::size_t(count));
            }
            quads = grown_quads;
            items = grown_items;
            n.sample_capacity = capacity;
        }
        ball_quad& q = quads[count / ball_quad::lanes];
        const int lane = count % ball_quad::lanes;
        q.x[lane] = b.centre.x;
        q.y[lane] = b.centre.y;
        q.z[lane] = b.centre.z;
        q.reach2[lane] = b.reach2;
        std::memcpy(static_cast<void*>(items + count), &sample, sizeof(Sample));
        // The arrays before the count: a lookup reads the count first, and every array
        // published with or after it holds that many samples.
        n.balls.store(quads, std::memory_order_release);
        n.samples.store(items, std::memory_order_release);
        n.sample_count.store(count + 1, std::memory_order_release);
    }

    // Walks from `n` toward `point`; false once the process asked to stop.
    bool visit(const node& from, const bounding_box& from_box, const vector& point, Process& process) const
    {
        const node* n = &from;
        bounding_box node_box = from_box;
        for (;;) {
            const int count = n->sample_count.load(std::memory_order_acquire);
            const ball_quad* quads = n->balls.load(std::memory_order_acquire);
            const Sample* items = n->samples.load(std::memory_order_acquire);
            // Whole quads four balls at a time. The lanes of a quad that is not full
            // yet are read one by one, below the count: the writer may be filling the
            // next lane.
            const int whole = count / ball_quad::lanes;
            for (int k = 0; k < whole; ++k) {
                for (unsigned mask = quads[k].reaching(point); mask != 0; mask &= mask - 1) {
                    const int i = k * ball_quad::lanes + __builtin_ctz(mask);
                    if (!process.visit_sample(point, items[i])) return false;
                }
            }
            for (int i = whole * ball_quad::lanes; i < count; ++i) {
                if (quads[whole].reaches(i % ball_quad::lanes, point) && !process.visit_sample(point, items[i]))
                    return false;
            }
            const vector centre = box_center(node_box);
            const int i = child_index(centre, point);
            const node_index c = n->children[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
            if (!c) return true;
            node_box = child_box(node_box, centre, i);
            n = &at(c);
        }
    }

    void insert_node(node_index index, const bounding_box& node_box, const Sample& sample, const ball& b,
                     const bounding_box& cube, int depth)
    {
        if (depth == max_depth_ || diagonal2(node_box) < diagonal2(cube)) {
            append(writable(index), sample, b);
            return;
        }
        const vector centre = box_center(node_box);
        const bool lower[3] = {centre.x >= cube.min_x, centre.y >= cube.min_y, centre.z >= cube.min_z};
        const bool upper[3] = {centre.x < cube.max_x, centre.y < cube.max_y, centre.z < cube.max_z};
        for (int i = 0; i < child_count; ++i) {
            const bool x_ok = i & upper_x_bit ? upper[0] : lower[0];
            const bool y_ok = i & upper_y_bit ? upper[1] : lower[1];
            const bool z_ok = i & upper_z_bit ? upper[2] : lower[2];
            if (!(x_ok && y_ok && z_ok)) continue;
            std::atomic<node_index>& link = writable(index).children[static_cast<std::size_t>(i)];
            node_index c = link.load(std::memory_order_relaxed);
            if (!c) {
                c = make_node();
                link.store(c, std::memory_order_release);
            }
            insert_node(c, child_box(node_box, centre, i), sample, b, cube, depth + 1);
        }
    }

    // Read by every lookup, written only by the constructor and when a node block is
    // added.
    bounding_box box_;
    int max_depth_;
    std::array<std::atomic<node*>, node_block_count> node_blocks_{};
    // The writer's alone, on lines of their own.
    alignas(aligned_arena::line_bytes) node_index node_total_ = 0;
    aligned_arena sample_store_;
};

} // namespace pelarn
