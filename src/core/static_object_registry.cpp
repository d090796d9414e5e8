/*
 * Keeps a list of raw pointers to the document's singletons and finds them by a linear search.
 * Creating the registry hooks it to the document's `initializing` signal, so a new document resets
 * the objects with no further call. Adding and removing compare pointers, not names.
 */
#include "core/static_object_registry.h"

#include <algorithm>
#include <stdexcept>

#include "core/document.h"
#include "core/static_object.h"
#include "util/error.h"

namespace pelarn {

static_object_registry& static_object_registry::instance()
{
    static static_object_registry registry;
    return registry;
}

static_object_registry::static_object_registry()
{
    initializing_connection_ = document::instance().initializing.connect([this](event_args) { reset_all(); });
}

static_object_registry::~static_object_registry() = default;

void static_object_registry::add_static_object(static_object* object)
{
    if (!object) PELARN_THROW(std::invalid_argument, "null object");
    if (std::find(objects_.begin(), objects_.end(), object) != objects_.end())
        PELARN_THROW(std::invalid_argument, "already added object");
    objects_.push_back(object);
}

void static_object_registry::remove_static_object(static_object* object)
{
    const auto it = std::find(objects_.begin(), objects_.end(), object);
    if (it == objects_.end()) PELARN_THROW(std::invalid_argument, "not added object");
    objects_.erase(it);
}

static_object* static_object_registry::find_static_object(const std::string& name) const
{
    // Names are not checked for uniqueness: of two objects with the same name, the one registered
    // first is found.
    for (static_object* object : objects_) {
        if (object->name() == name) return object;
    }
    return nullptr;
}

void static_object_registry::reset_all()
{
    for (static_object* object : objects_) object->reset();
}

void static_object_registry::delete_all()
{
    std::vector<static_object*> doomed;
    // Emptied before the first delete, so a destructor that searches the registry finds no
    // half-deleted object.
    doomed.swap(objects_);
    for (static_object* object : doomed) delete object;
}

} // namespace pelarn
