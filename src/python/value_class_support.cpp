/*
 * Builds the text of script values, with components_text formatting each number through
 * number_text, and guards item access by throwing on an index outside the components.
 */
#include "python/value_class_support.h"

#include <cstdio>
#include <stdexcept>

#include "util/error.h"

namespace pelarn::py {

std::string number_text(double value)
{
    // Ample: "-1.79769e+308", among the longest results, takes 13 characters.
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

int component_index(int i, int count, const char* message)
{
    if (i < 0 || i >= count) PELARN_THROW(std::out_of_range, message);
    return i;
}

} // namespace pelarn::py
