// A list of references inside a document object's element: `reflist` with
// `refitem` children, each naming an object of the file by its id, or "null".
#pragma once
#include <string>

#include "io/data_cast.h"
#include "io/document_node.h"

namespace pelarn {

class document_data;
class pelarn_file_handler;

class reflist_writer_base {
public:
    explicit reflist_writer_base(document_node list) : list_(list) {}
    void add_data(const document_data* item);

private:
    document_node list_;
};

template <class T>
class reflist_writer : public reflist_writer_base {
public:
    using reflist_writer_base::reflist_writer_base;
    void add(const T* item) { add_data(item); }
};

class reflist_reader_base {
public:
    reflist_reader_base(pelarn_file_handler* handler, document_node list)
        : handler_(handler), list_(list)
    {
    }

    // Whether any node follows the current one.
    bool has_more() const;
    // The object the next item names, or null; a failure, also one while the
    // named object loads, leaves the reader where it stood.
    document_data* next_data();
    // Done reading: as list_serializer_base::release.
    void release();

private:
    pelarn_file_handler* handler_;
    document_node list_;
    document_node current_;
};

template <class T>
class reflist_reader : public reflist_reader_base {
public:
    using reflist_reader_base::reflist_reader_base;
    // Null for "null", for an id that loads nothing and for an object of another class.
    T* next() { return data_cast<T>(next_data()); }
};

} // namespace pelarn
