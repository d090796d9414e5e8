// The binder that gives each vertex wholly to its nearest joint; among joints at the
// same distance the first in the list wins.
#pragma once
#include "models/skin/skin_binder.h"

namespace pelarn {

class rigid_skin_binder : public skin_binder {
public:
    void bind(const vector& point, const std::vector<joint*>& joints, std::vector<float>& weights) override;
};

} // namespace pelarn
