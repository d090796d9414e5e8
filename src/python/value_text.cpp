/*
 * Turns numbers and component lists into text: components_text sends each item through
 * number_text, and an empty list gives just the prefix followed by "()".
 */
#include "python/value_text.h"

#include <cstdio>

namespace pelarn::py {

std::string number_text(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string components_text(const char* prefix, std::initializer_list<double> components)
{
    std::string text = prefix;
    text += '(';
    bool first = true;
    for (double c : components) {
        if (!first) text += ", ";
        first = false;
        text += number_text(c);
    }
    return text + ')';
}

} // namespace pelarn::py
