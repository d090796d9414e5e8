/*
 * Keeps no pointer to either list: registering and finding both go through the registry, by name.
 */
#include "materials/material_lists.h"

#include "core/static_object_registry.h"

namespace pelarn {

void register_material_lists()
{
    static_object_registry& registry = static_object_registry::instance();
    // Each list is checked on its own, so a repeated call adds only what is absent.
    if (!registry.find_static_object(material_list_name))
        registry.add_static_object(new material_list(material_list_name));
    if (!registry.find_static_object(texture_source_list_name))
        registry.add_static_object(new texture_source_list(texture_source_list_name));
}

material_list* find_material_list()
{
    // The cast gives null both for an absent name and for an object of another type.
    return dynamic_cast<material_list*>(static_object_registry::instance().find_static_object(material_list_name));
}

texture_source_list* find_texture_source_list()
{
    return dynamic_cast<texture_source_list*>(
        static_object_registry::instance().find_static_object(texture_source_list_name));
}

} // namespace pelarn
