// The face of the models whose selection the advanced selector grows from one clicked
// edge: along a line of edges or a strip of faces.
#pragma once

namespace pelarn {

class advanced_select_applyable {
public:
    virtual ~advanced_select_applyable() = default;

    // `element_kinds` is the mask of model::point_elements, line_elements, plane_elements.
    virtual void select_sequential_lines(int element_id, bool value, int element_kinds) = 0;
    virtual void select_sequential_faces(int element_id, bool value, int element_kinds) = 0;
};

} // namespace pelarn
