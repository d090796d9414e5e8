/*
 * Collects sub-regions and tests a point against them, stopping at the first hit.
 */
#include "models/view/group_region.h"

namespace pelarn {

void group_region::add(selection_region* region)
{
    // Must not be null: contains() dereferences entries unchecked.
    regions_.emplace_back(region);
}

bool group_region::contains(const screen_point& q) const
{
    for (const auto& r : regions_) {
        if (r->contains(q)) return true;
    }
    return false;
}

} // namespace pelarn
