// One k-nearest search in a balanced photon list: the photons nearest to a point,
// at most `max_count` of them and none farther than `max_distance`. Each search keeps
// its own state, so many threads can search one list at once.
#pragma once
#include <vector>

#include "core/vector.h"
#include "rendering/photon.h"
#include "rendering/photon_kd_tree.h"

namespace pelarn {

class nearest_photons {
public:
    struct entry {
        const photon* p;
        float distance2;  // squared distance to the query point
    };

    // Runs the search. `max_count` below 1 or an empty list finds nothing.
    nearest_photons(const photon_kd_tree& list, const vector& point, int max_count, float max_distance);

    const std::vector<entry>& found() const { return entries_; }
    // The squared search radius at the end: max_distance squared unless more than
    // max_count photons lay within it, else the squared distance of the farthest
    // photon kept.
    float radius2() const { return radius2_; }
    // The fewest photons that make an answer.
    int min_count() const { return min_count_; }
    bool has_answer() const { return static_cast<int>(entries_.size()) >= min_count_; }

private:
    void locate(std::size_t i);
    void add(const photon& p, float distance2);

    const photon_kd_tree& list_;
    vector point_;
    std::vector<entry> entries_;
    int max_count_;
    int min_count_ = 1;
    float radius2_;
    bool is_heap_ = false;
};

} // namespace pelarn
