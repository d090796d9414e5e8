// The rule every name in a document keeps, the names of document items and of
// joints alike: any bytes but NUL, U+FFFE and U+FFFF, which no document file can
// carry, so that a name taken can always be saved. Bytes that are not UTF-8 are
// kept as they are (an object named in a Shift-JIS MQO file): the document file
// keeps them in a form of its own (util/byte_text.h). The document reader holds
// every text it unescapes from that form to this rule, file names included: the
// escapes could otherwise spell what the next save cannot write.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/error.h"
#include "util/xml_string.h"

namespace pelarn {

// What the rule keeps out, as messages name it.
inline constexpr const char* name_rule_refuses = "NUL, U+FFFE or U+FFFF, which a document cannot carry";

// Whether the rule takes the name: readers of files ask this and name the file's
// object in their own refusal.
inline bool follows_name_rule(std::string_view name)
{
    return is_document_text(name);
}

// std::invalid_argument for a name the rule refuses.
inline void check_name(const std::string& name)
{
    if (!follows_name_rule(name))
        PELARN_THROW(std::invalid_argument, std::string("a name cannot hold ") + name_rule_refuses);
}

} // namespace pelarn
