// A list of photons that, once balanced, is a left-balanced kd-tree stored as an
// implicit heap: the children of node i are nodes 2i + 1 and 2i + 2, so the tree
// needs no pointers. The photon map keeps three of them (direct, indirect, caustic).
//
// Balancing may be shared by several threads: every subtree is sorted apart from
// the rest, so the large ones become jobs of their own, and the tree comes out the
// same whoever sorts which subtree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "models/bounding_box.h"
#include "rendering/photon.h"

namespace pelarn {

class photon_kd_tree {
public:
    void clear() { photons_.clear(); }
    void add(const photon& p) { photons_.push_back(p); }
    // Adds the photons of `other` after these, in their order.
    void append(const photon_kd_tree& other) { photons_.insert(photons_.end(), other.photons_.begin(), other.photons_.end()); }
    void swap(photon_kd_tree& other) { photons_.swap(other.photons_); }
    void reserve(std::size_t count) { photons_.reserve(count); }

    // Reorders the photons into the tree over `box`, which steers the choice of split
    // axes: each node splits its box's longest axis at the box centre.
    void balance(const bounding_box& box);

    // `balance` in two steps whose work may run on other threads. `post` runs a job
    // or queues it for any thread. `begin_balance` sorts the photons into tree order
    // (the subtrees of at least `shared_subtree_size` photons go to `post`);
    // `finish_balance`, once every job of the first step has finished, moves the
    // photons into that order in stretches of `shared_move_size`, each a job of its
    // own, multiplying every photon's power by `power_scale` on the way. The list
    // holds the tree once every job of the second step has finished. Nothing else
    // may touch the list in between.
    using job_poster = std::function<void(std::function<void()>)>;
    static constexpr std::size_t shared_subtree_size = 1024;
    static constexpr std::size_t shared_move_size = 4096;
    void begin_balance(const bounding_box& box, const job_poster& post);
    void finish_balance(const job_poster& post, float power_scale = 1.0f);

    std::size_t size() const { return photons_.size(); }
    bool empty() const { return photons_.empty(); }
    const photon& operator[](std::size_t i) const { return photons_[i]; }
    const std::vector<photon>& photons() const { return photons_; }

    // The index of the median of a segment of `count` photons starting at `start`,
    // such that the left side fills a left-balanced tree.
    static std::size_t median_index(std::size_t start, std::size_t count);
    // 0 x, 1 y, 2 z: the longest axis, ties going to the later axis.
    static int longest_axis(const bounding_box& box);

private:
    // What the sorting moves about: a photon's position and its index in the list.
    // Sixteen bytes in one array, where pointers to the photons would send every
    // comparison to a photon somewhere else in memory; the comparisons and moves are
    // those the pointers would see, so the order comes out the same.
    struct sort_record {
        float position[3];
        std::uint32_t index;
    };
    void segment(std::size_t out_index, std::size_t start, std::size_t end, const bounding_box& box,
                 const job_poster& post);
    void move_stretch(std::size_t begin, std::size_t end, float power_scale);
    // Runs `stretch` over [0, count) in pieces of shared_move_size, each a job of its
    // own, and `last` in the job that finishes last.
    static void post_stretches(std::size_t count, const job_poster& post,
                               std::function<void(std::size_t, std::size_t)> stretch, std::function<void()> last);

    std::vector<photon> photons_;
    // Between the two steps of a balance: the records as the sorting leaves them,
    // and per node of the tree its photon's index and split axis. All three, and
    // `ordered_`, may be longer than the list: they keep their size between balances.
    std::vector<sort_record> records_;
    std::vector<std::uint32_t> out_;
    std::vector<std::int16_t> axes_;
    // The photons in tree order while the second step fills it; then the list's old
    // storage, kept for the next balance.
    std::vector<photon> ordered_;
    // From the first step of a balance to the end of the second.
    bool sorting_ = false;
};

} // namespace pelarn
