// One light particle stored by the photon map: its power, where it landed and its
// direction of travel, packed into two 8-bit angle indices.
#pragma once
#include <array>
#include <cstdint>

#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

struct photon {
    color_t<float> power;
    vector position;
    // The split axis (0 x, 1 y, 2 z) of this node of the balanced tree; 0 for nodes
    // placed without a split.
    std::int16_t axis = 0;
    // Polar angle index from +y and azimuth index of the direction of travel.
    std::uint8_t theta = 0;
    std::uint8_t phi = 0;

    // Encodes a unit direction.
    void set_direction(const vector& d);
    // The direction of travel as the two indices give it back.
    vector direction() const;
};

// Sines and cosines of the 256 polar and azimuth steps, computed once per process.
class photon_direction_table {
public:
    static constexpr int steps = 256;

    static const photon_direction_table& instance();

    std::array<float, steps> cos_theta;
    std::array<float, steps> sin_theta;
    std::array<float, steps> cos_phi;
    std::array<float, steps> sin_phi;

private:
    photon_direction_table();
};

} // namespace pelarn
