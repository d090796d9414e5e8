// The rubber-band rectangle of a model or UV view: the pixels between two corner
// points, both corners included (a drag that does not move selects its one pixel).
#pragma once
#include "core/screen_point.h"
#include "models/selection_region.h"

namespace pelarn {

class rect_region : public selection_region {
public:
    rect_region(const screen_point& a, const screen_point& b);

    bool contains(const screen_point& q) const override;

private:
    int x_, y_;
    // In 64 bits: corners at the ends of the int range span more than an int holds.
    long long width_, height_;
};

} // namespace pelarn
