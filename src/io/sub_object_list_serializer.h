// A list of nested parts inside a document object's element: `sub-object-list`
// with unnamed `sub-object` children, each written and read by its own serializer.
#pragma once
#include <string>
#include <utility>

#include "io/document_node.h"

namespace pelarn {

class document_serializer;
class pelarn_file_handler;

class sub_object_list_serializer {
public:
    // `part` names the list in messages about its items (see document_serializer).
    sub_object_list_serializer(document_node list, pelarn_file_handler* handler, std::string part = std::string())
        : list_(list), handler_(handler), part_(std::move(part))
    {
    }

    // A writing serializer on a new item.
    document_serializer add();

    // The number of child nodes of the list.
    int count() const;
    // Whether another item element follows the current one.
    bool has_more() const;
    // A reading serializer on the next item; a failure leaves the reader where it stood.
    document_serializer next();

private:
    document_node list_;
    pelarn_file_handler* handler_;
    document_node current_;
    std::string part_;
    // Items read so far.
    int read_ = 0;
};

} // namespace pelarn
