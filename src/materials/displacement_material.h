// The face of a material that the mesh displacement command asks for heights.
#pragma once
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

class displacement_material {
public:
    virtual ~displacement_material() = default;

    // The displacement height at a texture coordinate and a position.
    virtual float displacement(const uv& coord, const vector& position) const = 0;
};

} // namespace pelarn
