// A list of nested parts inside a document object's element: `sub-object-list`
// with unnamed `sub-object` children, each written and read by its own serializer.
#pragma once
#include "io/document_node.h"

namespace pelarn {

class document_serializer;
class pelarn_file_handler;

class sub_object_list_serializer {
public:
    sub_object_list_serializer(document_node list, pelarn_file_handler* handler)
        : list_(list), handler_(handler)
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
};

} // namespace pelarn
