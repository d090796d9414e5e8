// The text of a failure met while reading one part of a file, as the user reads it:
// the reason first, then what it concerns (the object, the file), so that the user
// can find what to mend. The reason keeps its own words; only the context is added,
// and only what the reason does not name already.
#pragma once
#include <exception>
#include <new>
#include <string>

#include "util/error.h"

namespace pelarn {

// "<reason> in <object> of "<file>"", "<reason> in "<file>"" when the reason names
// the object already or there is none, and "not enough memory to read <object> of
// "<file>"" for a failed allocation. Either of `object` and `file` may be empty.
inline std::string failure_in(const std::exception& e, const std::string& object, const std::string& file)
{
    const std::string quoted_file = file.empty() ? std::string() : "\"" + file + "\"";
    const auto names = [](const std::string& text, const std::string& part) {
        return part.empty() || text.find(part) != std::string::npos;
    };
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        if (object.empty() && quoted_file.empty()) return "not enough memory";
        std::string text = "not enough memory to read " + (object.empty() ? quoted_file : object);
        if (!object.empty() && !quoted_file.empty()) text += " of " + quoted_file;
        return text;
    }
    std::string text = text_for_user(e);
    if (!names(text, object)) {
        text += " in " + object;
        if (!names(text, quoted_file)) text += " of " + quoted_file;
    } else if (!names(text, quoted_file)) {
        text += " in " + quoted_file;
    }
    return text;
}

} // namespace pelarn
