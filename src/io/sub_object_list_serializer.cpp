/*
 * Appends nested parts to one list node or steps through them, handing out each as its own
 * serializer. Stepping passes over nodes that are not elements, while count includes them, so
 * loops should rely on has_more.
 */
#include "io/sub_object_list_serializer.h"

#include <stdexcept>

#include "io/document_serializer.h"
#include "util/error.h"
#include "util/xml_document.h"
#include "io/document_file_names.h"

namespace pelarn {

document_serializer sub_object_list_serializer::add()
{
    if (!list_) PELARN_THROW(std::logic_error, "empty serializer");
    return document_serializer(list_.append_element(document_file::sub_object_tag), handler_, true);
}

int sub_object_list_serializer::count() const
{
    if (!list_) PELARN_THROW(std::logic_error, "no items");
    return list_.child_count();
}

bool sub_object_list_serializer::has_more() const
{
    return list_ && !(current_ ? current_.next_sibling() : list_.first_child()).element_from_here().is_null();
}

document_serializer sub_object_list_serializer::next()
{
    if (!list_) PELARN_THROW(std::logic_error, "no more item");
    const document_node e = (current_ ? current_.next_sibling() : list_.first_child()).element_from_here();
    if (!e) PELARN_THROW(std::logic_error, "no more item");
    // has_more does not compare tags, so an element of another kind makes it true and is refused
    // here, before the position or the item number changes.
    if (!e.has_tag(document_file::sub_object_tag)) PELARN_THROW(std::runtime_error, "invalid element found");
    current_ = e;
    // Raised before use, so messages number from 1: the first item of part "layer" is "layer item
    // 1".
    ++read_;
    return document_serializer(e, handler_, part_ + " item " + std::to_string(read_), true);
}

} // namespace pelarn
