// The rules a stored value keeps, shared by a property's setter and by reading the
// property from a document, so that a file can bring nothing a setter would refuse:
// a NaN colour, a negative light power or a sampling count of two billion.
//
// A rule looks at a value and either accepts it, possibly bringing it into its
// range (counts are clamped, as their setters always did), or refuses it with a
// reason ("is not a finite number"). The setter turns a refusal into
// std::invalid_argument naming its class and property and changes nothing; the
// document reader turns it into std::runtime_error naming the object and the
// property, and the file is not opened.
//
// Every float that a setter of a document object stores must be finite: the
// generic setter protocol checks that for every value type made of floats, so the
// per-property rules below only add what goes beyond it.
#pragma once
#include <algorithm>
#include <string>

#include "core/color.h"
#include "core/matrix.h"
#include "core/trs_transform.h"
#include "core/value_rule.h"
#include "core/vector.h"

namespace pelarn {


namespace value_rules {

// Whether every float the value is made of is finite; values without floats are.
bool is_finite(float v);
bool is_finite(double v);
bool is_finite(const vector& v);
bool is_finite(const color_t<float>& v);
bool is_finite(const matrix& v);
bool is_finite(const trs_transform& v);
template <class T>
bool is_finite(const T&)
{
    return true;
}

extern const char* const not_finite_reason;

// Refuses non-finite values: the rule every float property keeps at least.
template <class T>
const char* finite(T& value)
{
    return is_finite(value) ? nullptr : not_finite_reason;
}

// Light sizes: a negative one makes no light.
const char* non_negative(float& value);
const char* non_negative(color_t<float>& value);

// Light colours and powers and material emissions: not negative (negative pixels)
// and at most max_emission, far beyond any real light, so that no product of them
// along a light path overflows a float (3e38 gives NaN and infinite pixels).
constexpr float max_emission = 1.0e6f;
const char* emission(float& value);
const char* emission(color_t<float>& value);

// Counts clamped to [Min, Max]. Max is a documented bound of the owning class.
template <int Min, int Max>
const char* clamped(int& value)
{
    value = std::clamp(value, Min, Max);
    return nullptr;
}

// std::invalid_argument "<what> <reason>"; `what` names the property as the undo
// records do ("pelarn::plane_light::width").
[[noreturn]] void refuse(const std::string& what, const char* reason);

// `value` after the rule, or the refusal above.
template <class T>
T checked(value_rule<T> rule, T value, const std::string& what)
{
    if (const char* reason = rule(value)) refuse(what, reason);
    return value;
}

} // namespace value_rules

} // namespace pelarn
