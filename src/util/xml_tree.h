// A read-only XML tree kept in a few flat arrays: what large document files are read
// into instead of a DOM, which takes about twenty times the file's size. A node takes
// 24 bytes plus its text; element names are interned; texts and attribute values
// live in large blocks of bytes (UTF-8).
//
// Nodes are stored in document order and never move, so a node's first child, when
// it has any, is the node right after it, and each node holds the index of its next
// sibling. The attributes of node i are those from its first attribute up to the
// first attribute of node i + 1: they are appended in document order too.
//
// Text is kept where the DOM would keep it as far as readers can tell: an element's
// text before its first child node is its own, text after a child node becomes a
// text node, comments and processing instructions become `other` nodes (readers of
// lists count them and some refuse them). Blanks the schema calls ignorable are not
// kept, as the DOM reader drops them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/xml_document.h"
#include "util/xml_tree_storage.h"

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace pelarn {

class xml_vocabulary;

class xml_tree {
public:
    using index = std::uint32_t;
    static constexpr index none = ~index(0);
    enum class node_kind : std::uint8_t { element, text, other };

    // Reads a file with the hardened reader set-up (see xml_reader_setup), valid
    // against the schema when one is given; std::runtime_error as xml_document's
    // reader. The file is read in pieces: the tree is all the reading holds.
    // Elements nested deeper than `xml_max_depth` are refused at the first one.
    static xml_tree read_file(const std::string& path, const xml_schema* schema);
    static xml_tree read_memory(const std::string& bytes, const std::string& source_name,
                                const xml_schema* schema);
    // The same, checking the vocabulary instead of a schema (see xml_vocabulary):
    // the file is parsed without validation, and what breaks the vocabulary is
    // refused with the reason and position a validating parser gives.
    static xml_tree read_file(const std::string& path, const xml_vocabulary& vocabulary);
    static xml_tree read_memory(const std::string& bytes, const std::string& source_name,
                                const xml_vocabulary& vocabulary);

    xml_tree();
    xml_tree(xml_tree&&) noexcept;
    xml_tree& operator=(xml_tree&&) noexcept;
    ~xml_tree();

    // The root element is node 0.
    static constexpr index root() { return 0; }
    std::size_t size() const { return nodes_.size(); }
    const std::string& root_namespace() const { return root_namespace_; }
    // Whether the file declared a document type.
    bool has_doctype() const { return has_doctype_; }

    node_kind kind(index n) const;
    // The interned local name of an element; `none` for other nodes.
    index name_id(index n) const;
    std::string_view name(index n) const;
    // The id of an interned name, or `none` when no element or attribute has it.
    index find_name(std::string_view name) const;

    index first_child(index n) const;
    index next_sibling(index n) const;

    // Gives the memory of the element's descendants (their nodes, attributes and
    // texts) back to the system, for a reader done with a large part of the tree
    // (a mesh's lists) while it still reads the rest: the element then has no
    // children. The descendants' indices must not be used again.
    void release_children(index n);

    // The text held by the node itself: an element's text before its first child
    // node, a text node's text.
    std::string_view own_text(index n) const;
    // The node's whole text content (own texts of it and its descendants, in order).
    std::string text(index n) const;
    // The value of the attribute with the (qualified) name; empty when absent.
    std::string_view attribute(index n, index name) const;
    std::string_view attribute(index n, std::string_view name) const;
    // Whether the element has the attribute, empty or not.
    bool has_attribute(index n, std::string_view name) const;

    // What lookups of one element's children keep between them. Objects read their
    // properties mostly in the order they were written, so the search goes on from
    // the child after the last one found, and a short digest of the keys passed by
    // tells when an earlier child might match, so only then are they searched again.
    class child_lookup {
    public:
        // Children compared with a key, or read for their key, so far: how much
        // the lookups cost.
        std::uint64_t examined() const { return examined_; }

    private:
        friend class xml_tree;
        // Three bits a key, about sixteen bits a child: the keys of the children
        // before `next_`, then (once known) those of all children.
        std::uint64_t* before() { return words_ <= inline_words / 2 ? inline_ : wide_.data(); }
        std::uint64_t* all() { return before() + words_; }
        static constexpr std::uint32_t inline_words = 8;
        const xml_tree* tree_ = nullptr;
        index parent_ = none;
        index attribute_name_ = none;
        // The first child not yet passed by in order, and the last one found so.
        index next_ = none;
        index last_ = none;
        bool all_known_ = false;
        std::uint32_t words_ = 0;
        std::uint64_t inline_[inline_words]{};
        std::vector<std::uint64_t> wide_;
        std::uint64_t examined_ = 0;
        // The ids of the few tags asked for, so that each lookup need not look
        // the name up again.
        struct known_tag {
            char text[16];
            std::uint8_t length = 0;
            index id = none;
        };
        known_tag tags_[4];
        std::uint32_t next_tag_ = 0;
    };
    // The first child element of `parent` with the tag whose attribute `attribute`
    // has the value, or `none`: always the result a walk from the first child gives.
    index find_child(index parent, std::string_view tag, std::string_view attribute, std::string_view value,
                     child_lookup& lookup) const;

    class builder;

private:
    // `expected_bytes`: the size of what is read, from which the tree's storage is
    // readied (see xml_storage::block_arena).
    static xml_tree read_source(const xercesc::InputSource& source, const std::string& source_name,
                                std::size_t expected_bytes, const xml_schema* schema,
                                const xml_vocabulary* vocabulary);

    struct node {
        // The element's name id, or the kind for other nodes, and whether the node
        // has children, packed in one word (see the flags in the source).
        std::uint32_t tag;
        index next_sibling;
        std::uint32_t first_attribute;
        std::uint32_t text_length;
        const char* text;
    };
    struct attribute_entry {
        index name;
        std::uint32_t length;
        const char* value;
    };
    std::uint32_t attribute_end(index n) const;

    // Where the arrays below take their blocks, when the tree is large; declared
    // first, so that it goes after them.
    std::unique_ptr<xml_storage::block_arena> arena_;
    xml_storage::block_array<node> nodes_;
    xml_storage::block_array<attribute_entry> attributes_;
    xml_storage::text_store texts_;
    xml_storage::name_table names_;
    std::string root_namespace_;
    bool has_doctype_ = false;
};

} // namespace pelarn
