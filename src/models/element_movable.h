// The face of the models whose elements the move, rotate, scale and magnet editors
// move (the polygon mesh, the skeleton, the lights, the camera). The editors call one
// begin, any number of moves, then one end on each model that has it.
#pragma once

namespace pelarn {

class mover;

class element_movable {
public:
    virtual ~element_movable() = default;

    virtual void begin_move() = 0;
    // Moves the elements (only the selected ones when selected_only) to the mover's
    // moved positions of where they stood at begin_move.
    virtual void move_elements(mover& m, bool selected_only) = 0;
    virtual void end_move() = 0;
};

} // namespace pelarn
