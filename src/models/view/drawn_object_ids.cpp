/*
 * Gives each object pointer the next free int and turns ids back into pointers, through two maps
 * that id_of fills in step; a repeated pointer finds its first id and uses up no new one.
 */
#include "models/view/drawn_object_ids.h"

#include <climits>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

int drawn_object_ids::id_of(object* o)
{
    if (!o) return 0;
    const auto it = ids_.find(o);
    if (it != ids_.end()) return it->second;
    if (last_id_ == INT_MAX) PELARN_THROW(std::overflow_error, "no more id for drawn objects");
    ++last_id_;
    ids_.emplace(o, last_id_);
    objects_.emplace(last_id_, o);
    return last_id_;
}

object* drawn_object_ids::object_of(int id) const
{
    if (id == 0) return nullptr;
    const auto it = objects_.find(id);
    if (it == objects_.end()) PELARN_THROW(std::invalid_argument, "unknown object id");
    return it->second;
}

} // namespace pelarn
