// The face of the models that the knife cuts, along a dragged path or by a sequence of
// clicked elements.
#pragma once
#include <vector>

#include "core/screen_point.h"

namespace pelarn {

class model_view;

class knife_applyable {
public:
    virtual ~knife_applyable() = default;

    // `path` in window pixels.
    virtual void apply_drag_knife(model_view& view, const std::vector<screen_point>& path) = 0;
    virtual void apply_sequential_knife(model_view& view, int element_id, const screen_point& click) = 0;
};

} // namespace pelarn
