// The binder that gives each vertex wholly to its nearest joint; among joints at the
// same distance the first in the list wins.
#pragma once
#include "models/skin/skin_binder.h"

namespace pelarn {

class rigid_skin_binder : public skin_binder {
public:
    using skin_binder::bind;
    void bind(const vector& point, const joint_bones& bones, std::vector<float>& weights) override;
};

} // namespace pelarn
