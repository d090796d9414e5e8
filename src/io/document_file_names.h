// Element and attribute names of the native document file, written and read in
// several places (serializer, list readers, the loader's checks). One list, so that
// a reader and a writer can never disagree on a name.
#pragma once

namespace pelarn {
namespace document_file {

inline constexpr const char* property_tag = "property";
inline constexpr const char* reference_tag = "reference";
inline constexpr const char* list_tag = "list";
inline constexpr const char* item_tag = "item";
inline constexpr const char* reflist_tag = "reflist";
inline constexpr const char* refitem_tag = "refitem";
inline constexpr const char* sub_object_tag = "sub-object";
inline constexpr const char* sub_object_list_tag = "sub-object-list";
inline constexpr const char* name_attribute = "name";
inline constexpr const char* id_attribute = "id";
inline constexpr const char* classname_attribute = "classname";
inline constexpr const char* version_attribute = "version";
// The text of a reference to no object.
inline constexpr const char* null_text = "null";

} // namespace document_file
} // namespace pelarn
