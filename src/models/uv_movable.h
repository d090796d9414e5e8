// The face of the models whose uv points the dragging UV editors move: one begin, any
// number of moves, one end, inside the editor's history group.
#pragma once

namespace pelarn {

class uv_mover;

class uv_movable {
public:
    virtual ~uv_movable() = default;

    virtual void begin_uv_move() = 0;
    virtual void move_uvs(const uv_mover& mover, bool selected_only) = 0;
    virtual void end_uv_move() = 0;
};

} // namespace pelarn
