// Readable test output for text positions: "(column, line)".
#pragma once
#include <ostream>

#include "controls/text_position.h"

namespace pelarn {

inline void PrintTo(const text_position& p, std::ostream* os)
{
    *os << "(" << p.column << ", " << p.line << ")";
}

} // namespace pelarn
