// The strategy that gives a vertex its first skin weights when a mesh is bound to a
// skeleton: for one world position and the skeleton's joints it writes one weight
// per joint. Short-lived: made for one binding by whoever binds.
//
// A binding asks for every vertex with the same joints: it places their bones once
// (joint_bones) and hands them to each call.
#pragma once
#include <vector>

#include "core/vector.h"

namespace pelarn {

class joint;
class joint_bones;

class skin_binder {
public:
    virtual ~skin_binder() = default;

    // `weights` holds one entry per joint, entry i for joints[i]; the distances are
    // those of joint::distance_from (to the joint's bones).
    void bind(const vector& point, const std::vector<joint*>& joints, std::vector<float>& weights);
    // The same with the joints' bones placed by the caller.
    virtual void bind(const vector& point, const joint_bones& bones, std::vector<float>& weights) = 0;
};

} // namespace pelarn
