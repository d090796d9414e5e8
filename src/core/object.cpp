#include "core/object.h"

#include <map>

namespace pelarn {

namespace {

// Created inside the first registration, so it outlives every initializer and
// initializers in any file may run in any order.
std::map<std::string, const type_record*>& type_registry()
{
    static std::map<std::string, const type_record*> registry;
    return registry;
}

} // namespace

void register_type(const type_record* record)
{
    if (!record || !record->name) return;
    type_registry().emplace(record->name, record);
}

const type_record* find_type(const std::string& name)
{
    const auto& registry = type_registry();
    const auto it = registry.find(name);
    return it == registry.end() ? nullptr : it->second;
}

detail::type_initializer_base::type_initializer_base(const char* name, object* (*factory)())
    : record_{name, factory}
{
    register_type(&record_);
}

PELARN_REGISTER_TYPE(object)

} // namespace pelarn
