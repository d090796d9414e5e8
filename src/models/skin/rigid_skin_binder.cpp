#include "models/skin/rigid_skin_binder.h"

#include <cfloat>

#include "models/skeleton/joint.h"

namespace pelarn {

void rigid_skin_binder::bind(const vector& point, const std::vector<joint*>& joints, std::vector<float>& weights)
{
    std::size_t best = 0;
    float best_distance = FLT_MAX;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const float d = joints[i]->distance_from(point);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    weights.assign(joints.size(), 0.0f);
    if (!weights.empty()) weights[best] = 1.0f;
}

} // namespace pelarn
