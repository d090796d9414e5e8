// The face of the models built point by point by the add-vertex editor: the mesh adds
// and links vertices, the skeleton joints.
#pragma once

namespace pelarn {

class model_view;
struct vector;

class add_vertex_applyable {
public:
    virtual ~add_vertex_applyable() = default;

    // True when the element was taken as the next point of the chain.
    virtual bool link_vertex(int element_id, model_view& view, bool make_edge, bool make_face) = 0;
    // `position` in global coordinates; false when refused.
    virtual bool add_vertex(const vector& position, model_view& view, bool make_edge, bool make_face) = 0;
    // The last point of the chain, -1 when none.
    virtual int last_vertex() const = 0;
    virtual void end_linking() = 0;
};

} // namespace pelarn
