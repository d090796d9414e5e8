// The document's two item lists, "material_list" and "texture_source_list":
// static objects the application registers at start-up and every subsystem finds
// by name.
#pragma once
#include "core/document_data_list_of.h"
#include "materials/material.h"
#include "materials/texture_source.h"

namespace pelarn {

using material_list = document_data_list_of<material>;
using texture_source_list = document_data_list_of<texture_source>;

constexpr const char* material_list_name = "material_list";
constexpr const char* texture_source_list_name = "texture_source_list";

// Creates and registers the two lists, materials first, with the application's
// static object registry, which owns them from then on. A list already registered
// under its name is kept.
void register_material_lists();

// The registered lists; null before `register_material_lists`.
material_list* find_material_list();
texture_source_list* find_texture_source_list();

} // namespace pelarn
