// The point mover that the move editors hand to `element_movable::move_elements`: it
// maps a point of the moved model, in that model's local coordinates, to where the
// current drag puts it.
#pragma once
#include "core/matrix.h"
#include "core/vector.h"

namespace pelarn {

class mover {
public:
    virtual ~mover() = default;

    // The moved position of a start point; both in the moved model's local coordinates.
    virtual vector moved_position(const vector& start) const = 0;
    // The transform the mover applies at a start point, for elements that carry a
    // frame as well as a position. A mover without a transform of its own moves the
    // frame by the point's displacement.
    virtual matrix matrix_at(const vector& start) const
    {
        matrix m;
        m.translate(moved_position(start) - start);
        return m;
    }
};

} // namespace pelarn
