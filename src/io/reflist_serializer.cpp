/*
 * Appends reference items to a list element and walks them back, turning each text into an object
 * through the file handler. The reader remembers only the last item it read, so has_more and
 * next_data both look at that node's sibling, or at the first child before any read.
 */
#include "io/reflist_serializer.h"

#include <stdexcept>

#include "io/document_serializer.h"
#include "io/pelarn_file_handler.h"
#include "util/error.h"
#include "util/xml_document.h"
#include "io/document_file_names.h"

namespace pelarn {

void reflist_writer_base::add_data(const document_data* item)
{
    if (!list_) PELARN_THROW(std::logic_error, "empty serializer");
    list_.append_element(document_file::refitem_tag).set_text(document_serializer::reference_text(item));
}

bool reflist_reader_base::has_more() const
{
    return list_ && !(current_ ? current_.next_sibling() : list_.first_child()).is_null();
}

void reflist_reader_base::release()
{
    // The current node is one of the children let go here, so it is cleared along with them.
    list_.release_children();
    current_ = document_node();
}

document_data* reflist_reader_base::next_data()
{
    if (!list_) PELARN_THROW(std::logic_error, "no more item");
    const document_node e = current_ ? current_.next_sibling() : list_.first_child();
    if (!e) PELARN_THROW(std::logic_error, "no more item");
    if (!e.is_element()) PELARN_THROW(std::runtime_error, "not a element node found in <reflist>");
    if (!e.has_tag(document_file::refitem_tag)) PELARN_THROW(std::runtime_error, "invalid element found");
    const std::string text = e.text();
    // The position moves only once the item has been read, also when loading the
    // object it names fails.
    document_data* result = nullptr;
    // The null text, or a reader without a handler, gives null without a lookup, yet the item
    // still counts as read.
    if (text != document_file::null_text && handler_) result = handler_->resolve_id(text);
    current_ = e;
    return result;
}

} // namespace pelarn
