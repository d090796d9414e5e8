// A spatial tree over a box whose samples are stored by value in every node their
// cube overlaps, at the first level where the nodes are no larger than the cube
// (or at the deepest level). A lookup then walks the one path from the root toward
// its point and still meets every sample whose cube contains that point.
//
// `Process` is the visitor of a lookup: `bool visit_sample(const vector& point,
// const Sample& sample)` returns false to end the walk.
//
// Lookups may run while one insert runs (inserts must not overlap each other): a
// node, once linked in, never moves, and samples are appended into chunks that never
// move either, each chunk publishing how many of its slots are filled. So lookups
// take no lock and never wait for an insert; they see each sample whole or not at
// all, in the order of insertion.
#pragma once
#include <array>
#include <atomic>
#include <memory>

#include "core/vector.h"
#include "models/bounding_box.h"
#include "rendering/bounding_box_measures.h"

namespace pelarn {

template <class Sample, class Process>
class octree {
public:
    static constexpr int child_count = 8;
    // Bits of a child index: set means the upper half (centre to max) on that axis.
    static constexpr int upper_x_bit = 4;
    static constexpr int upper_y_bit = 2;
    static constexpr int upper_z_bit = 1;

    // The samples of one node, appended by the one writer while lookups read them.
    class sample_list {
    public:
        sample_list() = default;
        sample_list(const sample_list&) = delete;
        sample_list& operator=(const sample_list&) = delete;
        ~sample_list()
        {
            for (chunk* c = head_.load(std::memory_order_relaxed); c;) {
                chunk* next = c->next.load(std::memory_order_relaxed);
                delete c;
                c = next;
            }
        }

        bool empty() const { return head_.load(std::memory_order_acquire) == nullptr; }

        void push_back(const Sample& sample)
        {
            if (tail_ && tail_->count.load(std::memory_order_relaxed) < tail_->capacity) {
                const int n = tail_->count.load(std::memory_order_relaxed);
                tail_->items[n] = sample;
                tail_->count.store(n + 1, std::memory_order_release);
                return;
            }
            // Chunks double, so a node's samples take few of them.
            auto* c = new chunk(tail_ ? 2 * tail_->capacity : first_capacity);
            c->items[0] = sample;
            c->count.store(1, std::memory_order_relaxed);
            (tail_ ? tail_->next : head_).store(c, std::memory_order_release);
            tail_ = c;
        }

        // Calls `f` on each sample in order until it returns false; false then.
        template <class F>
        bool visit(F f) const
        {
            const chunk* c = head_.load(std::memory_order_acquire);
            for (; c; c = c->next.load(std::memory_order_acquire)) {
                const int n = c->count.load(std::memory_order_acquire);
                for (int i = 0; i < n; ++i) {
                    if (!f(c->items[i])) return false;
                }
            }
            return true;
        }

    private:
        static constexpr int first_capacity = 4;
        struct chunk {
            explicit chunk(int slots) : capacity(slots), items(new Sample[static_cast<std::size_t>(slots)]) {}
            std::atomic<chunk*> next{nullptr};
            std::atomic<int> count{0};
            const int capacity;
            std::unique_ptr<Sample[]> items;
        };
        std::atomic<chunk*> head_{nullptr};
        // Only the writer reads or moves it.
        chunk* tail_ = nullptr;
    };

    struct node;

    // An owning link to a child, set once by the writer and read by lookups.
    class child_link {
    public:
        child_link() = default;
        child_link(const child_link&) = delete;
        child_link& operator=(const child_link&) = delete;
        ~child_link() { delete pointer_.load(std::memory_order_relaxed); }

        const node* get() const { return pointer_.load(std::memory_order_acquire); }
        explicit operator bool() const { return get() != nullptr; }
        const node& operator*() const { return *get(); }
        // The child, made first when there is none yet (writer only).
        node& make()
        {
            node* n = pointer_.load(std::memory_order_relaxed);
            if (!n) {
                n = new node;
                pointer_.store(n, std::memory_order_release);
            }
            return *n;
        }

    private:
        std::atomic<node*> pointer_{nullptr};
    };

    struct node {
        std::array<child_link, child_count> children;
        sample_list samples;
    };

    octree(const bounding_box& box, int max_depth) : box_(box), max_depth_(max_depth) {}
    octree(const octree&) = delete;
    octree& operator=(const octree&) = delete;
    virtual ~octree() = default;

    const bounding_box& box() const { return box_; }
    int max_depth() const { return max_depth_; }
    const node& root() const { return root_; }

    // Visits the samples on the path toward `point`, root first; a point outside the
    // tree's box (its bounds count as inside) visits nothing.
    void find(const vector& point, Process& process) const
    {
        if (!contains(box_, point)) return;
        visit(root_, box_, point, process);
    }

    // `cube` need not lie in the tree's box: it is compared only with node centres.
    void insert(const Sample& sample, const bounding_box& cube) { insert_node(root_, box_, sample, cube, 0); }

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
    static bool contains(const bounding_box& b, const vector& p)
    {
        return p.x >= b.min_x && p.x <= b.max_x && p.y >= b.min_y && p.y <= b.max_y && p.z >= b.min_z &&
               p.z <= b.max_z;
    }

    static float diagonal2(const bounding_box& b) { return (box_max(b) - box_min(b)).length2(); }

    // False once the process asked to stop.
    static bool visit(const node& n, const bounding_box& node_box, const vector& point, Process& process)
    {
        if (!n.samples.visit([&](const Sample& s) { return process.visit_sample(point, s); })) return false;
        const vector centre = box_center(node_box);
        const int i = child_index(centre, point);
        const node* child = n.children[static_cast<std::size_t>(i)].get();
        return child ? visit(*child, child_box(node_box, centre, i), point, process) : true;
    }

    void insert_node(node& n, const bounding_box& node_box, const Sample& sample, const bounding_box& cube,
                     int depth)
    {
        if (depth == max_depth_ || diagonal2(node_box) < diagonal2(cube)) {
            n.samples.push_back(sample);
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
            node& child = n.children[static_cast<std::size_t>(i)].make();
            insert_node(child, child_box(node_box, centre, i), sample, cube, depth + 1);
        }
    }

    bounding_box box_;
    int max_depth_;
    node root_;
};

} // namespace pelarn
