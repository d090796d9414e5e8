// Text forms of the script value classes: numbers as C's "%g" writes them (six
// significant digits, fixed or exponent notation, no trailing zeros), components
// joined by ", ". "pelarn.vector(1, 2.5, 3)" is the repr, "(1, 2.5, 3)" the str.
#pragma once
#include <initializer_list>
#include <string>

namespace pelarn::py {

std::string number_text(double value);
// "(" + the numbers joined by ", " + ")", after `prefix` ("pelarn.vector" or "").
std::string components_text(const char* prefix, std::initializer_list<double> components);

} // namespace pelarn::py
