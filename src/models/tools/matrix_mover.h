// The mover of the translation, rotation and scale editors: one world transform for
// every point, expressed in the moved model's local coordinates (L T G, with the
// model's globalization matrix G and its inverse L read when the mover is made), so
// a model moves its local points and they land where T puts them in the world.
#pragma once
#include "core/matrix.h"
#include "models/mover.h"

namespace pelarn {

class model;

class matrix_mover : public mover {
public:
    matrix_mover(const model& target, const matrix& world_transform);

    vector moved_position(const vector& start) const override { return local_transform_ * start; }
    // The same transform at every point.
    matrix matrix_at(const vector&) const override { return local_transform_; }

private:
    matrix local_transform_;
};

} // namespace pelarn
