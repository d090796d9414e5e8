// Degree/radian conversion. Properties hold degrees, trigonometry wants radians; every
// conversion uses this one single-precision pi so that stored angles round-trip alike
// everywhere.
#pragma once
#include <cmath>

namespace pelarn {

constexpr float pi = 3.1415927f;

constexpr float to_radians(float degrees) { return degrees * pi / 180.0f; }
constexpr float to_degrees(float radians) { return radians * 180.0f / pi; }

// The step of the rotating tools while Shift is held: the magnitude truncated to whole
// degrees, then to the multiple of 15 below it when the remainder is 6 or less and
// above it otherwise; the sign stays (22 gives 30, 21 gives 15, -8 gives -15). A
// value that is not finite is returned as it is.
inline float round_to_15_degrees(float degrees)
{
    if (!std::isfinite(degrees)) return degrees;
    const float n = std::trunc(std::fabs(degrees));
    const float r = std::fmod(n, 15.0f);
    const float rounded = r <= 6.0f ? n - r : n - r + 15.0f;
    return degrees < 0.0f ? -rounded : rounded;
}

} // namespace pelarn
