// Degree/radian conversion. Properties hold degrees, trigonometry wants radians; every
// conversion uses this one single-precision pi so that stored angles round-trip alike
// everywhere.
#pragma once

namespace pelarn {

constexpr float pi = 3.1415927f;

constexpr float to_radians(float degrees) { return degrees * pi / 180.0f; }
constexpr float to_degrees(float radians) { return radians * 180.0f / pi; }

} // namespace pelarn
