// Tolerance tests shared by the value types: a difference below 1e-12 counts as none.
#pragma once
#include <cmath>

namespace pelarn {

constexpr float value_tolerance = 1e-12f;

inline bool nearly_equal(float a, float b) { return std::fabs(a - b) < value_tolerance; }
inline bool is_zero(float a) { return std::fabs(a) < value_tolerance; }
inline bool is_one(float a) { return std::fabs(a - 1.0f) < value_tolerance; }

} // namespace pelarn
