/*
 * Appends and reads items through one list node; the read cursor is null until the first next(),
 * so reading starts at the first child and continues by siblings.
 */
#include "io/list_serializer.h"

#include <stdexcept>

#include "util/error.h"
#include "util/xml_document.h"
#include "io/document_file_names.h"

namespace pelarn {

void list_serializer_base::add_text(const std::string& text)
{
    if (!list_) PELARN_THROW(std::logic_error, "empty serializer");
    list_.append_element(document_file::item_tag).set_text(text);
}

int list_serializer_base::count() const
{
    if (!list_) PELARN_THROW(std::logic_error, "no items");
    return list_.child_count();
}

bool list_serializer_base::has_more() const
{
    // Looks ahead without moving the cursor or checking the tag, so next() can still throw after
    // true.
    return list_ && !(current_ ? current_.next_sibling() : list_.first_child()).element_from_here().is_null();
}

std::string list_serializer_base::next()
{
    if (!list_) PELARN_THROW(std::logic_error, "no more item");
    const document_node e = (current_ ? current_.next_sibling() : list_.first_child()).element_from_here();
    if (!e) PELARN_THROW(std::logic_error, "no more item");
    if (!e.has_tag(document_file::item_tag)) PELARN_THROW(std::runtime_error, "invalid element found");
    current_ = e;
    return e.text();
}

void list_serializer_base::release()
{
    list_.release_children();
    // The cursor may stand on a released item; null makes later reads start from the list again.
    current_ = document_node();
}

} // namespace pelarn
