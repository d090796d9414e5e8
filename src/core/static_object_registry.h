// The registry of static objects, in registration order. The application owns the
// registered objects; every subsystem finds them by name.
#pragma once
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

namespace pelarn {

class static_object;

class static_object_registry {
public:
    static static_object_registry& instance();

    static_object_registry(const static_object_registry&) = delete;
    static_object_registry& operator=(const static_object_registry&) = delete;

    void add_static_object(static_object* object);
    // Ownership returns to the caller.
    void remove_static_object(static_object* object);
    static_object* find_static_object(const std::string& name) const;
    std::vector<static_object*> static_objects() const { return objects_; }

    // Resets every registered object in registration order; runs on the document's
    // `initializing`, before the document deletes its items.
    void reset_all();
    // Deletes every registered object in registration order (application exit).
    void delete_all();

private:
    static_object_registry();
    ~static_object_registry();

    std::vector<static_object*> objects_;
    boost::signals2::scoped_connection initializing_connection_;
};

} // namespace pelarn
