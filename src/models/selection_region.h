// A shape in the window pixel plane of one model view. Region selection hands one to
// the selected models, which select the elements whose projected window positions it
// contains. The kinds (rectangle, circle, belt, lasso, group) live with the views.
#pragma once
#include "core/screen_point.h"

namespace pelarn {

class selection_region {
public:
    virtual ~selection_region() = default;

    virtual bool contains(const screen_point& q) const = 0;
};

} // namespace pelarn
