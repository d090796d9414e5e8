// A free-hand outline of window pixels, closed from its last point back to its first:
// the advanced selector's lasso. Inside is what the outline winds around at least
// once in either direction (a winding-angle test), so a self-crossing outline still
// selects what it encloses. The owner fills `outline` directly and clears it to
// start again.
#pragma once
#include <vector>

#include "core/screen_point.h"
#include "models/selection_region.h"

namespace pelarn {

class lasso_region : public selection_region {
public:
    // An outline of fewer than three points holds nothing.
    bool contains(const screen_point& q) const override;

    std::vector<screen_point> outline;
};

} // namespace pelarn
