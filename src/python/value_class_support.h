// What the script value classes share: their text forms and their checked item
// indices. Text forms write numbers as C's "%g" does (six significant digits, fixed or
// exponent notation, no trailing zeros) and join components with ", ":
// "pelarn.vector(1, 2.5, 3)" is the repr, "(1, 2.5, 3)" the str.
#pragma once
#include <initializer_list>
#include <string>

namespace pelarn::py {

std::string number_text(double value);
// "(" + the numbers joined by ", " + ")", after `prefix` ("pelarn.vector" or "").
std::string components_text(const char* prefix, std::initializer_list<double> components);

// `i` when it lies in 0..count-1; std::out_of_range (IndexError) with `message`
// otherwise. Negative indices are not counted from the end, so iteration through
// item access stops at the first index past the last component.
int component_index(int i, int count, const char* message);

} // namespace pelarn::py
