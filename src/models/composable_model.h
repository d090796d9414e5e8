// The face of the model kinds that can absorb other models of their kind (the
// polygon mesh, the skeleton). The model operations find it with a run-time type
// check and always ask `can_compose` before `compose`.
#pragma once

namespace pelarn {

class composable_model {
public:
    virtual ~composable_model() = default;

    // False for null and for a partner this model cannot absorb; changes no model.
    virtual bool can_compose(composable_model* other) = 0;

    // Adds the partner's elements to this model with the kind's own undo records; the
    // partner stays in the tree and in the document (the caller deletes it).
    virtual void compose(composable_model* other) = 0;
};

} // namespace pelarn
