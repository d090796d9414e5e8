#include "models/ancestor_visibility.h"

#include <vector>

#include "models/model.h"

namespace pelarn {

bool ancestor_visibility::operator()(const model* m)
{
    // Up to the first model already answered (or past the top), then back down.
    std::vector<const model*> path;
    bool shown = true;
    for (const model* a = m; a; a = a->parent()) {
        const auto found = known_.find(a);
        if (found != known_.end()) {
            shown = found->second;
            break;
        }
        ++visited_;
        path.push_back(a);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        shown = shown && (*it)->visible();
        known_.emplace(*it, shown);
    }
    return shown;
}

} // namespace pelarn
