// A list of values inside a document object's element: `list` with `item` children,
// written in order and read back in the same order, by position.
#pragma once
#include <string>

#include "io/document_node.h"
#include "io/value_text.h"

namespace pelarn {

class list_serializer_base {
public:
    // A null list is an absent list: nothing to read, no items to count.
    explicit list_serializer_base(document_node list) : list_(list) {}

    // Appends one item holding the text.
    void add_text(const std::string& text);

    // The number of child nodes of the list.
    int count() const;
    // Whether another item element follows the current one.
    bool has_more() const;
    // The text of the next item; a failure leaves the reader where it stood.
    std::string next();
    // Done reading: the items of a file's tree give their memory back (a large
    // mesh's lists are most of its file), and the list reads as empty from then on.
    void release();

private:
    document_node list_;
    document_node current_;
};

template <class T>
class list_serializer : public list_serializer_base {
public:
    using list_serializer_base::list_serializer_base;

    void add(const T& value) { add_text(value_text<T>::format(value)); }

    // The next item parsed as T; text that does not parse gives the start value
    // (zero), composites keep the numbers read before the first bad one.
    T next_value()
    {
        const std::string text = next();
        T value = value_text<T>::start();
        if (!value_text<T>::parse(text, value) && (std::is_arithmetic_v<T> || std::is_enum_v<T>))
            value = value_text<T>::start();
        return value;
    }
};

} // namespace pelarn
