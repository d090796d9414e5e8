// The mover of the move tests: shifts every point by a fixed offset, in the moved
// model's local coordinates.
#pragma once
#include "core/vector.h"
#include "models/mover.h"

namespace pelarn::test {

class offset_mover : public mover {
public:
    explicit offset_mover(const vector& offset) : offset_(offset) {}
    vector moved_position(const vector& start) const override { return start + offset_; }

private:
    vector offset_;
};

} // namespace pelarn::test
