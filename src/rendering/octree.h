// A spatial tree of balls over a box: each sample reaches the points within its
// reach of its centre, and is stored by value in every node its ball's bounding cube
// overlaps, at the first level where the nodes are no larger than that cube (or at
// the deepest level). A lookup then walks the one path from the root toward its
// point and is shown every sample that reaches the point (the ball's surface
// included), in the order of insertion, and no other.
//
// `Sample` carries its own ball, and the tree keeps the ball in place of the fields
// it is made of, so that a stored sample takes no more room than the sample itself:
//   using rest_type = ...;  // the rest of the sample, trivially copyable
//   vector ball_centre() const;
//   float ball_reach() const;
//   rest_type rest() const;
//   static Sample with_ball(const rest_type& rest, const vector& centre, float reach);
// where `with_ball(s.rest(), s.ball_centre(), s.ball_reach())` gives `s` again.
// `Process` is the visitor of a lookup: `bool visit_sample(const vector& point,
// const Sample& sample)` returns false to end the walk.
//
// Lookups may run while one insert runs (inserts must not overlap each other). Nothing
// a lookup may hold ever moves or is freed before the tree goes: a node, once linked
// in, stays where it is, and a node's samples lie in runs that are filled in turn and
// linked one to the next, a run never copied. The writer fills a sample, then
// publishes the node's count with release; a lookup reads the count with acquire
// first and then reads only that many samples, following the links that were
// published before the count. So lookups take no lock and never wait for an insert;
// they see each sample whole or not at all, in the order of insertion.
//
// The layout is chosen here rather than left to where the heap and the build happen
// to put things, since a lookup's speed hangs on it: each node is one cache line
// (children by index, not pointer), nodes lie in large line-aligned blocks, and each
// run starts on a line boundary. Most samples on a path do not reach the point, so a
// run keeps its samples' balls four to a cache line, one coordinate per row, before
// the rest of its samples: four balls are tested at once, and only the samples that
// reach the point are read at all. The writer's own bookkeeping sits on lines of its
// own, apart from what lookups read, but for each node's tail, kept beside the count
// that every append writes anyway.
#pragma once
#include <algorithm>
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
    float reach[lanes];

    // Whether the ball in `lane` reaches `point`. The squared distance is summed as
    // vector::length2 sums it and compared with the reach times itself, written as
    // "not farther", so that a process repeating the test on the sample gets the same
    // answer, NaN included.
    bool reaches(int lane, const vector& point) const
    {
        const float dx = point.x - x[lane];
        const float dy = point.y - y[lane];
        const float dz = point.z - z[lane];
        return !(dx * dx + dy * dy + dz * dz > reach[lane] * reach[lane]);
    }

    // A point as the test of four balls takes it: each coordinate in every lane, made
    // once for a whole lookup.
    struct point4 {
        explicit point4(const vector& p)
            : point(p)
#if PELARN_OCTREE_SSE
              ,
              x(_mm_set1_ps(p.x)), y(_mm_set1_ps(p.y)), z(_mm_set1_ps(p.z))
#endif
        {
        }
        vector point;
#if PELARN_OCTREE_SSE
        __m128 x, y, z;
#endif
    };

    // Bit `lane` set for each ball that reaches the point: the test above, lane by lane.
    unsigned reaching(const point4& p) const
    {
#if PELARN_OCTREE_SSE
        const __m128 dx = _mm_sub_ps(p.x, _mm_load_ps(x));
        const __m128 dy = _mm_sub_ps(p.y, _mm_load_ps(y));
        const __m128 dz = _mm_sub_ps(p.z, _mm_load_ps(z));
        const __m128 r = _mm_load_ps(reach);
        const __m128 t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(t, _mm_mul_ps(r, r))));
#else
        unsigned mask = 0;
        for (int lane = 0; lane < lanes; ++lane) mask |= unsigned(reaches(lane, p.point)) << lane;
        return mask;
#endif
    }
};
static_assert(sizeof(ball_quad) == aligned_arena::line_bytes, "four balls are one cache line");

template <class Sample, class Process>
class octree {
public:
    using rest_type = typename Sample::rest_type;
    // A stored sample's rest is written as bytes.
    static_assert(std::is_trivially_copyable<rest_type>::value, "a sample's rest must be trivially copyable");
    static_assert(alignof(rest_type) <= aligned_arena::line_bytes, "a run starts on a line");

    static constexpr int child_count = 8;
    // Bits of a child index: set means the upper half (centre to max) on that axis.
    static constexpr int upper_x_bit = 4;
    static constexpr int upper_y_bit = 2;
    static constexpr int upper_z_bit = 1;

    using node_index = std::uint32_t;

    // One cache line. A child is an index into the tree's nodes, 0 for none (0 is the
    // root, nobody's child); the count and the first run are published by the writer.
    struct alignas(aligned_arena::line_bytes) node {
        node()
        {
            for (std::atomic<node_index>& c : children) c.store(0, std::memory_order_relaxed);
        }
        node(const node&) = delete;
        node& operator=(const node&) = delete;

        std::array<std::atomic<node_index>, child_count> children;
        std::atomic<int> sample_count{0};
        // The writer's alone: the last run, its size and how much of it is filled.
        int tail_capacity = 0;
        int tail_filled = 0;
        std::atomic<std::byte*> first_run{nullptr};
        std::byte* tail = nullptr;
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

    // A sample whose ball need not lie in the tree's box: its bounding cube is
    // compared only with node centres.
    void insert(const Sample& sample)
    {
        const float reach = sample.ball_reach();
        const vector centre = sample.ball_centre();
        const vector half(reach, reach, reach);
        insert_node(0, box_, sample, make_box(centre - half, centre + half), 0);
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
    // A node's runs double in size up to a largest one, which then repeats: few runs
    // for a full node, and little left empty in the last.
    static constexpr int first_run_samples = 4;
    static constexpr int largest_run_samples = 256;
    static_assert(first_run_samples % ball_quad::lanes == 0, "a run's balls fill whole quads");

    static constexpr int next_run_samples(int capacity) { return std::min(2 * capacity, largest_run_samples); }

    // A run of `capacity` samples: their balls' quads from its start, then their rests,
    // then the link to the next run.
    static constexpr std::size_t rests_offset(int capacity)
    {
        const std::size_t quads = sizeof(ball_quad) * std::size_t(capacity / ball_quad::lanes);
        return (quads + alignof(rest_type) - 1) / alignof(rest_type) * alignof(rest_type);
    }
    static constexpr std::size_t link_offset(int capacity)
    {
        const std::size_t end = rests_offset(capacity) + sizeof(rest_type) * std::size_t(capacity);
        constexpr std::size_t a = alignof(std::atomic<std::byte*>);
        return (end + a - 1) / a * a;
    }
    static const ball_quad* quads_of(const std::byte* run) { return reinterpret_cast<const ball_quad*>(run); }
    static const rest_type* rests_of(const std::byte* run, int capacity)
    {
        return reinterpret_cast<const rest_type*>(run + rests_offset(capacity));
    }
    static const std::atomic<std::byte*>& link_of(const std::byte* run, int capacity)
    {
        return *reinterpret_cast<const std::atomic<std::byte*>*>(run + link_offset(capacity));
    }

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

    // Appends after the node's last sample, in a new run linked after the last when
    // that one is full (writer only).
    void append(node& n, const Sample& sample)
    {
        if (n.tail_filled == n.tail_capacity) {
            const int capacity = n.tail ? next_run_samples(n.tail_capacity) : first_run_samples;
            auto* run = static_cast<std::byte*>(
                sample_store_.allocate(link_offset(capacity) + sizeof(std::atomic<std::byte*>)));
            new (run + link_offset(capacity)) std::atomic<std::byte*>(nullptr);
            // Linked before the count that first reaches into it.
            std::atomic<std::byte*>& link =
                n.tail ? const_cast<std::atomic<std::byte*>&>(link_of(n.tail, n.tail_capacity)) : n.first_run;
            link.store(run, std::memory_order_release);
            n.tail = run;
            n.tail_capacity = capacity;
            n.tail_filled = 0;
        }
        const int i = n.tail_filled++;
        ball_quad& q = const_cast<ball_quad&>(quads_of(n.tail)[i / ball_quad::lanes]);
        const int lane = i % ball_quad::lanes;
        const vector centre = sample.ball_centre();
        q.x[lane] = centre.x;
        q.y[lane] = centre.y;
        q.z[lane] = centre.z;
        q.reach[lane] = sample.ball_reach();
        const rest_type rest = sample.rest();
        std::memcpy(static_cast<void*>(const_cast<rest_type*>(rests_of(n.tail, n.tail_capacity)) + i), &rest,
                    sizeof(rest_type));
        n.sample_count.store(n.sample_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // The sample in `lane` of the quad `k` of a run, made again from its ball and its
    // rest.
    static Sample sample_at(const ball_quad* quads, const rest_type* rests, int k, int lane)
    {
        const ball_quad& q = quads[k];
        return Sample::with_ball(rests[k * ball_quad::lanes + lane], vector(q.x[lane], q.y[lane], q.z[lane]),
                                 q.reach[lane]);
    }

    // Walks from `n` toward `point`; false once the process asked to stop. One
    // function, the process's test compiled into it, so that the process's sums stay
    // in registers for the whole walk.
    bool visit(const node& from, const bounding_box& from_box, const vector& point, Process& process) const
    {
        // A copy the process cannot change, so that it stays in registers.
        const vector p = point;
        const ball_quad::point4 p4(p);
        const node* n = &from;
        bounding_box node_box = from_box;
        for (;;) {
            // The count first: every run it reaches into was linked before it.
            int left = n->sample_count.load(std::memory_order_acquire);
            if (left > 0) {
                const std::byte* run = n->first_run.load(std::memory_order_acquire);
                for (int capacity = first_run_samples;;) {
                    const int filled = std::min(left, capacity);
                    const ball_quad* quads = quads_of(run);
                    const rest_type* rests = rests_of(run, capacity);
                    // Whole quads four balls at a time. The lanes of a quad that is not
                    // full yet are tested one by one, below the count: the writer may be
                    // filling the next lane. One call of the process, so that it is
                    // compiled into the walk.
                    const int whole = filled / ball_quad::lanes;
                    const int quad_count = (filled + ball_quad::lanes - 1) / ball_quad::lanes;
                    for (int k = 0; k < quad_count; ++k) {
                        unsigned mask = 0;
                        if (k < whole) {
                            mask = quads[k].reaching(p4);
                        } else {
                            for (int lane = 0; lane < filled - k * ball_quad::lanes; ++lane)
                                mask |= unsigned(quads[k].reaches(lane, p)) << lane;
                        }
                        for (; mask != 0; mask &= mask - 1) {
                            if (!process.visit_sample(p, sample_at(quads, rests, k, __builtin_ctz(mask))))
                                return false;
                        }
                    }
                    left -= filled;
                    if (left == 0) break;
                    run = link_of(run, capacity).load(std::memory_order_acquire);
                    capacity = next_run_samples(capacity);
                }
            }
            const vector centre = box_center(node_box);
            const int i = child_index(centre, p);
            const node_index c = n->children[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
            if (!c) return true;
            node_box = child_box(node_box, centre, i);
            n = &at(c);
        }
    }

    void insert_node(node_index index, const bounding_box& node_box, const Sample& sample,
                     const bounding_box& cube, int depth)
    {
        if (depth == max_depth_ || diagonal2(node_box) < diagonal2(cube)) {
            append(writable(index), sample);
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
            insert_node(c, child_box(node_box, centre, i), sample, cube, depth + 1);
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
