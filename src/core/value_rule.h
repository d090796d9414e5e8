// A rule a stored value keeps: null when the value is accepted (a count may have
// been brought into its range), else the reason it is refused ("must not be
// negative"). The rules themselves are in value_rules.h.
#pragma once

namespace pelarn {

template <class T>
struct value_rule_of {
    using type = const char* (*)(T& value);
};

// Spelled through a member type so that a function taking a value and its rule
// deduces the value's type from the value alone: the rule may be null or an
// overloaded function.
template <class T>
using value_rule = typename value_rule_of<T>::type;

} // namespace pelarn
