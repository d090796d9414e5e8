/*
 * Ranks the joints by distance from one vertex, turns the nearest into inverse-power weights,
 * divides these by their sum and clears the entries of the others.
 */
#include "models/skin/smooth_skin_binder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/skeleton/joint.h"

namespace pelarn {

void smooth_skin_binder::bind(const vector& point, const joint_bones& bones, std::vector<float>& weights)
{
    std::vector<std::pair<std::size_t, float>> by_distance;
    by_distance.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) by_distance.emplace_back(i, bones.distance_from(i, point));
    std::sort(by_distance.begin(), by_distance.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });

    // The sign is tested before the cast, which would turn a negative limit into a huge count. A
    // limit of 0 or less shares nothing and leaves every weight 0.
    const std::size_t shared = max_joint_ > 0 ? std::min(bones.size(), static_cast<std::size_t>(max_joint_)) : 0;
    std::vector<double> raw(shared);
    bool on_bone = false;
    for (std::size_t j = 0; j < shared; ++j) {
        // At a falloff rate of 2, distances 1 and 2 give 1 and 0.25, which the division by the sum
        // 1.25 makes 0.8 and 0.2.
        raw[j] = 1.0 / std::pow(static_cast<double>(by_distance[j].second), static_cast<double>(falloff_rate_));
        on_bone = on_bone || std::isinf(raw[j]);
    }
    // A joint at distance 0 (or so near that its weight overflows) takes the vertex
    // whole: an infinite weight would make every shared weight NaN.
    double sum = 0.0;
    for (std::size_t j = 0; j < shared; ++j) {
        if (on_bone) raw[j] = std::isinf(raw[j]) ? 1.0 : 0.0;
        sum += raw[j];
    }
    for (std::size_t j = 0; j < shared; ++j) weights[by_distance[j].first] = static_cast<float>(raw[j] / sum);
    for (std::size_t j = 0; j < by_distance.size(); ++j) {
        if (j >= shared) weights[by_distance[j].first] = 0.0f;
    }
}

} // namespace pelarn
