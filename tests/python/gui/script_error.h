// The Python error of a statement as "<type>: <message>", without the source file
// and line that the program's own errors carry: tests name the message only.
#pragma once
#include <string>

#include "util/error.h"

namespace pelarn::test {

inline std::string without_source(const std::string& raised)
{
    const auto colon = raised.find(": ");
    if (colon == std::string::npos) return raised;
    return raised.substr(0, colon + 2) + message_of_error_text(raised.substr(colon + 2));
}

} // namespace pelarn::test
