// The union of several regions, asked in the order they were added: one trace step of
// the advanced selector (two circles and the belt between them). The group owns its
// sub-regions; an empty group holds nothing.
#pragma once
#include <memory>
#include <vector>

#include "models/selection_region.h"

namespace pelarn {

class group_region : public selection_region {
public:
    group_region() = default;
    group_region(const group_region&) = delete;
    group_region& operator=(const group_region&) = delete;

    // Takes ownership of a region made with new.
    void add(selection_region* region);

    bool contains(const screen_point& q) const override;

private:
    std::vector<std::unique_ptr<selection_region>> regions_;
};

} // namespace pelarn
