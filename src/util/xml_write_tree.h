// A document built for writing: elements are appended under any element in any
// order (a mesh fills three lists at once), then the whole is written out. It takes
// 32 bytes an element plus its texts, where the library's DOM takes about twenty
// times the written file; the bytes go to the file as they are made.
//
// The output is byte for byte what the XML library's pretty printer makes of the
// same DOM (xml_document::to_bytes), so that a document saved by either is the same
// file: UTF-8 with the library's declaration, two blanks of indentation per level, a
// text-only element on one line, `<x/>` for an element without children, attributes
// in the order of their names, the library's escapes, and its way of following a
// text of blanks that holds a line break (the next line break is left out and the
// next indentation shortened by half the blanks after the break, rounded up).
// Text that XML cannot carry is refused as the library refuses it. Differences: bytes
// that are no UTF-8 are refused, where the library writes U+FFFD, which reads back as
// another text (a writer keeps such texts in a form of its own); the library cuts a
// text at a NUL without a word, where this refuses it; and a document whose
// texts hold other control characters, which XML 1.0 cannot carry, is written as
// XML 1.1 with those characters as character references, so that it reads back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/xml_tree_storage.h"

namespace pelarn {

class xml_write_tree {
public:
    using index = std::uint32_t;
    static constexpr index none = ~index(0);

    // A tree with the root element, in `namespace_uri` unless it is empty.
    xml_write_tree(const std::string& namespace_uri, const std::string& root_name);

    static constexpr index root() { return 0; }
    // A new last child element of `parent`.
    index append_element(index parent, std::string_view name);
    // Sets or replaces an attribute.
    void set_attribute(index element, std::string_view name, std::string_view value);
    // Gives the element this text as its content; an element either holds a text
    // or elements (std::logic_error otherwise).
    void set_text(index element, std::string_view text);

    // False once a text was set that no XML can carry (NUL, U+FFFE, U+FFFF) or that
    // is no UTF-8, which writing the tree refuses: a writer that asks after each part
    // it adds can name the part that holds it.
    bool carries_every_text() const { return carries_every_text_; }

    // The serialised bytes; std::runtime_error for text XML cannot carry.
    std::string to_bytes() const;
    // Writes through atomic_file_writer: on failure the old file stays and
    // std::runtime_error is thrown.
    void write_file(const std::string& path) const;

private:
    // Set once a text needs XML 1.1.
    bool needs_xml_1_1_ = false;
    bool carries_every_text_ = true;
    struct node {
        std::uint32_t tag; // name id and the has-text flag
        index first_child;
        index last_child;
        index next_sibling;
        std::uint32_t first_attribute;
        std::uint32_t text_length;
        const char* text;
    };
    struct attribute_entry {
        std::uint32_t name;
        std::uint32_t next;
        std::uint32_t length;
        const char* value;
    };

    void write(const std::function<void(std::string_view)>& sink) const;

    std::string namespace_uri_;
    xml_storage::block_array<node> nodes_;
    xml_storage::block_array<attribute_entry> attributes_;
    xml_storage::text_store texts_;
    xml_storage::name_table names_;
};

} // namespace pelarn
