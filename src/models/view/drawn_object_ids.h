// The picking ids of one drawing pass: every object drawn under names gets an int id
// from 1 up (0 is no object), the same one for the whole pass, and the pass turns the
// ids of the hit records back into objects. Ids mean nothing outside their pass.
#pragma once
#include <map>

namespace pelarn {

class object;

class drawn_object_ids {
public:
    // 0 for null; std::overflow_error "no more id for drawn objects" past INT_MAX ids.
    int id_of(object* o);
    // Null for 0; std::invalid_argument "unknown object id" for an id never given out.
    object* object_of(int id) const;

private:
    std::map<object*, int> ids_;
    std::map<int, object*> objects_;
    int last_id_ = 0;
};

} // namespace pelarn
