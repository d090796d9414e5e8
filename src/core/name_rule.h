// The rule every name in a document keeps, the names of document items and of
// joints alike: any bytes but NUL, U+FFFE and U+FFFF, which no document file can
// carry, so that a name taken can always be saved. Bytes that are not UTF-8 are
// kept as they are (an object named in a Shift-JIS MQO file): the document file
// keeps them in a form of its own (util/byte_text.h).
#pragma once
#include <stdexcept>
#include <string>

#include "util/error.h"
#include "util/xml_string.h"

namespace pelarn {

// std::invalid_argument for a name the rule refuses.
inline void check_name(const std::string& name)
{
    if (!is_document_text(name))
        PELARN_THROW(std::invalid_argument, "a name cannot hold NUL, U+FFFE or U+FFFF, which a document cannot carry");
}

} // namespace pelarn
