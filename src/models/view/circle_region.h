// A circle of window pixels: the brush and trace shapes of the advanced selector. Its
// border is outside (strictly less than the radius), so a radius of 0 holds nothing.
#pragma once
#include "core/screen_point.h"
#include "models/selection_region.h"

namespace pelarn {

class circle_region : public selection_region {
public:
    circle_region(const screen_point& center, int radius);
    circle_region(int x, int y, int radius);

    bool contains(const screen_point& q) const override;

private:
    int x_, y_, radius_;
};

} // namespace pelarn
