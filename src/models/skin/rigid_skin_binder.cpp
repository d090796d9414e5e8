/*
 * Finds the nearest joint in one linear scan and writes a weight list that is 0 except for that
 * joint: distances 3, 1, 1 give 0, 1, 0.
 */
#include "models/skin/rigid_skin_binder.h"

#include <cfloat>

#include "models/skeleton/joint.h"

namespace pelarn {

void rigid_skin_binder::bind(const vector& point, const joint_bones& bones, std::vector<float>& weights)
{
    std::size_t best = 0;
    float best_distance = FLT_MAX;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const float d = bones.distance_from(i, point);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    weights.assign(bones.size(), 0.0f);
    // Without bones, best is still 0 but there is no entry to set.
    if (!weights.empty()) weights[best] = 1.0f;
}

} // namespace pelarn
