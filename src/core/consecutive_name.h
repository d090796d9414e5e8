// Names for new objects: a base followed by the smallest number no object of a list
// has as its name yet (obj1, obj2, light3, ...).
#pragma once
#include <climits>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "util/error.h"

namespace pelarn {

// `objects` is any range of pointers to objects with a `name()`; the names are read
// once, so a long list costs one pass and not one per candidate.
template <class Objects>
std::string make_consecutive_name(const std::string& base, const Objects& objects)
{
    std::unordered_set<std::string> taken;
    for (const auto* o : objects) taken.insert(o->name());
    for (int i = 1; i < INT_MAX; ++i) {
        std::string candidate = base + std::to_string(i);
        if (taken.find(candidate) == taken.end()) return candidate;
    }
    PELARN_THROW(std::overflow_error, "failed to make a consecutive name");
}

} // namespace pelarn
