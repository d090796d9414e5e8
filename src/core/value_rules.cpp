/*
 * Decides whether values made of floats may be stored, and words the refusal when not. The rules
 * return null or a constant text, emission building on non_negative and that on the finite check,
 * and refuse turns such a text into an exception. The rules here take a non-const reference to fit
 * value_rule but leave the value unchanged.
 */
#include "core/value_rules.h"

#include <cmath>
#include <stdexcept>

#include "util/error.h"

namespace pelarn::value_rules {

const char* const not_finite_reason = "is not a finite number";

bool is_finite(float v)
{
    return std::isfinite(v);
}

bool is_finite(double v)
{
    return std::isfinite(v);
}

// A type made of floats needs its own overload like these: without one, the header's template
// accepts it unchecked.
bool is_finite(const vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool is_finite(const color_t<float>& v)
{
    return std::isfinite(v.r) && std::isfinite(v.g) && std::isfinite(v.b);
}

bool is_finite(const matrix& v)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (!std::isfinite(v(row, col))) return false;
    return true;
}

bool is_finite(const trs_transform& v)
{
    return is_finite(v.translation) && is_finite(v.scale) && std::isfinite(v.rotation.w) &&
           std::isfinite(v.rotation.x()) && std::isfinite(v.rotation.y()) && std::isfinite(v.rotation.z());
}

const char* non_negative(float& value)
{
    // This must come first: NaN < 0 is false, so the comparison alone would accept a NaN.
    if (!std::isfinite(value)) return not_finite_reason;
    return value < 0.0f ? "must not be negative" : nullptr;
}

const char* non_negative(color_t<float>& value)
{
    if (!is_finite(value)) return not_finite_reason;
    return value.r < 0.0f || value.g < 0.0f || value.b < 0.0f ? "must not be negative" : nullptr;
}

namespace {

// The number in the text has to follow max_emission. The bound itself is accepted.
const char* const beyond_emission_reason = "is beyond the largest emission, 1000000";

} // namespace

const char* emission(float& value)
{
    if (const char* reason = non_negative(value)) return reason;
    return value > max_emission ? beyond_emission_reason : nullptr;
}

const char* emission(color_t<float>& value)
{
    if (const char* reason = non_negative(value)) return reason;
    return value.r > max_emission || value.g > max_emission || value.b > max_emission ? beyond_emission_reason
                                                                                         : nullptr;
}

void refuse(const std::string& what, const char* reason)
{
    PELARN_THROW(std::invalid_argument, what + " " + reason);
}

} // namespace pelarn::value_rules
