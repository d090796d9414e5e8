// A band of window pixels of a given width centred on a segment and cut off square at
// both ends: what one step of the advanced selector's trace sweeps between two
// brush circles. A belt whose ends coincide holds nothing.
#pragma once
#include "core/screen_point.h"
#include "models/selection_region.h"

namespace pelarn {

class belt_region : public selection_region {
public:
    belt_region(const screen_point& start, const screen_point& end, int width);

    bool contains(const screen_point& q) const override;

private:
    screen_point start_, end_;
    int width_;
};

} // namespace pelarn
