// The plain node of the model tree: no elements of its own; it gathers children and
// passes its matrix on to them.
#pragma once
#include "models/model.h"

namespace pelarn {

class group_model : public model {
public:
    PELARN_DECLARE_TYPE();

    group_model() = default;

    // A free group model at the source's global placement, without children.
    model* clone() const override;
    // "group_model.png" of the resource folder, read once.
    wxImage icon() const override;
};

} // namespace pelarn
