// The face of the models whose vertices the merge editor welds together.
#pragma once

namespace pelarn {

class element_mergeable {
public:
    virtual ~element_mergeable() = default;

    // All selected vertices become one.
    virtual void merge_selected() = 0;
    // Vertices closer than `threshold` to a group's first vertex become one.
    virtual void merge_near(float threshold, bool select_only) = 0;
};

} // namespace pelarn
