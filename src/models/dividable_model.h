// The face of the model kinds that can split their selected elements off into a new
// model (the polygon mesh, the skeleton). Found with a run-time type check.
#pragma once

namespace pelarn {

class model;

class dividable_model {
public:
    virtual ~dividable_model() = default;

    // A new model of the same kind holding the selected elements, not yet in the
    // document and not linked, or null when nothing can be divided. The kind records
    // its own undo records for what it takes away.
    virtual model* divide() = 0;
};

} // namespace pelarn
