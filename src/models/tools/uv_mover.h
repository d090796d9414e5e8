// The mover that the UV editors hand to `uv_movable::move_uvs`: where a uv goes,
// given where it stood when the move began. Every step of a drag is a new mover of
// the whole move since its start.
#pragma once
#include "core/uv.h"

namespace pelarn {

class uv_mover {
public:
    virtual ~uv_mover() = default;

    virtual uv moved(const uv& start) const = 0;
};

} // namespace pelarn
