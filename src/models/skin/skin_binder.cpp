/*
 * Places the joints' bones for one call, then passes them to the derived binder's bind.
 */
#include "models/skin/skin_binder.h"

#include "models/skeleton/joint.h"

namespace pelarn {

void skin_binder::bind(const vector& point, const std::vector<joint*>& joints, std::vector<float>& weights)
{
    bind(point, joint_bones(joints), weights);
}

} // namespace pelarn
