#include "rendering/nearest_photons.h"

#include <algorithm>

namespace pelarn {

namespace {

bool nearer(const nearest_photons::entry& a, const nearest_photons::entry& b)
{
    return a.distance2 < b.distance2;
}

} // namespace

nearest_photons::nearest_photons(const photon_kd_tree& list, const vector& point, int max_count,
                                 float max_distance)
    : list_(list), point_(point), max_count_(max_count), radius2_(max_distance * max_distance)
{
    if (max_count_ < 1 || list_.empty()) return;
    entries_.reserve(static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(max_count_),
                                                                     list_.size())));
    locate(0);
}

void nearest_photons::locate(std::size_t i)
{
    if (i >= list_.size()) return;
    const photon& p = list_[i];
    const float diff = point_[p.axis] - p.position[p.axis];
    // The far side is searched also when the split lies exactly at the search
    // radius, where a photon at exactly that distance still counts.
    if (diff > 0.0f) {
        locate(2 * i + 2);
        if (diff * diff <= radius2_) locate(2 * i + 1);
    } else {
        locate(2 * i + 1);
        if (diff * diff <= radius2_) locate(2 * i + 2);
    }
    add(p, (p.position - point_).length2());
}

void nearest_photons::add(const photon& p, float distance2)
{
    if (distance2 > radius2_) return;
    if (static_cast<int>(entries_.size()) < max_count_) {
        entries_.push_back(entry{&p, distance2});
        return;
    }
    if (!is_heap_) {
        std::make_heap(entries_.begin(), entries_.end(), nearer);
        is_heap_ = true;
        // Until now the radius was the search limit; from here on it is the farthest
        // photon held, and a photon beyond that must not push out a nearer one.
        radius2_ = entries_.front().distance2;
        if (distance2 > radius2_) return;
    }
    std::pop_heap(entries_.begin(), entries_.end(), nearer);
    entries_.back() = entry{&p, distance2};
    std::push_heap(entries_.begin(), entries_.end(), nearer);
    radius2_ = entries_.front().distance2;
}

} // namespace pelarn
