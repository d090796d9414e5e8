// A blur kernel of the depth of field for one integer radius, as rows of elements
// around its centre. Columns and rows are relative to the centre; ranges are
// half-open [first, end).
#pragma once

namespace pelarn {

class dof_matrix {
public:
    virtual ~dof_matrix() = default;

    // The columns of the kernel in `row`, which lies in `row_range`.
    virtual void row_extent(int row, int& first, int& end) const = 0;
    virtual void row_range(int& first, int& end) const = 0;
    virtual float weight(float x, float y) const = 0;
    // True when every element of a row has the row's one weight: the blur then adds a
    // row as one span, at a cost that does not grow with the row's length.
    virtual bool uniform_rows() const { return false; }
};

} // namespace pelarn
