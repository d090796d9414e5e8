// A list of photons that, once balanced, is a left-balanced kd-tree stored as an
// implicit heap: the children of node i are nodes 2i + 1 and 2i + 2, so the tree
// needs no pointers. The photon map keeps three of them (direct, indirect, caustic).
#pragma once
#include <cstddef>
#include <vector>

#include "models/bounding_box.h"
#include "rendering/photon.h"

namespace pelarn {

class photon_kd_tree {
public:
    void clear() { photons_.clear(); }
    void add(const photon& p) { photons_.push_back(p); }
    void scale_power(float factor);

    // Reorders the photons into the tree over `box`, which steers the choice of split
    // axes: each node splits its box's longest axis at the box centre.
    void balance(const bounding_box& box);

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
    void segment(std::vector<photon*>& source, std::vector<photon*>& out, std::size_t out_index,
                 std::size_t start, std::size_t end, const bounding_box& box);

    std::vector<photon> photons_;
};

} // namespace pelarn
