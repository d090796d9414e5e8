// The mover of the magnet: every point within a sphere around the magnet's centre
// moves by the drag, weighted by a falloff of its distance from the centre, 1 at the
// centre and 0 at the rim; points on or beyond the rim stay.
//
// Distances are measured in world space, so a model's own scale does not change the
// magnet's reach. A range of 0 or less (or one that is not a number) reaches no
// point at all: the weight would divide by it.
#pragma once
#include "core/matrix.h"
#include "models/mover.h"

namespace pelarn {

class model;

enum class magnet_type : int { normal = 0, hemisphere = 1, corn = 2, pick = 3 };

// The weight f(x) of a distance x = d / range in [0, 1).
using magnet_falloff = float (*)(float);

bool is_valid_magnet_type(magnet_type type);
// std::logic_error "invalid magnet type" for a value outside 0..3.
magnet_falloff magnet_falloff_function(magnet_type type);

class magnet_mover : public mover {
public:
    // The model's matrices are read now: the mover serves one step of one drag.
    magnet_mover(const model& target, magnet_falloff falloff, const vector& centre, const vector& move,
                 float range);

    vector moved_position(const vector& start) const override;

private:
    matrix globalization_;
    matrix localization_;
    magnet_falloff falloff_;
    vector centre_;
    vector move_;
    float range_;
};

} // namespace pelarn
