// What a texture layer drives; stored in files as its integer value.
#pragma once

namespace pelarn {

enum class texture_type : int {
    Diffuse = 0,
    Specular = 1,
    Reflection = 2,
    Transmission = 3,
    Bump = 4,
    Trim = 5,
    Radiation = 6,
    Backlight = 7,
    Displacement = 8,
};

} // namespace pelarn
