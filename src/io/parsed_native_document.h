// A native document file read completely and checked before anything of it is
// loaded: well-formed, keeping to the vocabulary that "pelarn.xsd" describes (the
// reader checks it itself, for a fraction of a validating parser's time), with an
// index of its object elements by id and without reference cycles between objects.
// A file that fails any check is refused here, while the open document is still
// untouched.
//
// The file is read into a compact xml_tree rather than a DOM: a DOM of a document
// takes about twenty times the file's size, the tree a little more than the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/document_node.h"
#include "util/xml_tree.h"

namespace pelarn {

class parsed_native_document {
public:
    // The element names of the file's top level.
    static const char* const root_tag;
    static const char* const static_object_tag;
    static const char* const object_tag;

    // std::runtime_error for an unreadable, malformed, invalid or cyclic file.
    // `namespace_uri` is the documents' namespace.
    static parsed_native_document read_file(const std::string& path, const std::string& namespace_uri);
    // The same for a file's bytes; `source_name` names them in messages.
    static parsed_native_document read_memory(const std::string& bytes, const std::string& source_name,
                                              const std::string& namespace_uri);

    // The static-object and object elements in file order.
    std::vector<document_node> top_elements() const;
    std::size_t top_element_count() const { return top_elements_.size(); }
    document_node top_element(std::size_t i) const;
    // The object element with the id, or a null node.
    document_node find_object(const std::string& id) const;
    int object_count() const { return static_cast<int>(objects_.size()); }
    // Objects are also numbered 0 .. object_count() - 1 (in file order), so that a
    // reader can keep what it made of each in an array: the number of the object
    // with the id, or -1.
    int object_index(std::string_view id) const;
    document_node object_at(int index) const;

    // The numbers of the objects that the object of number `index` refers to, each
    // once, in the order of their first reference in its element; none for an object
    // whose class loads nothing. Found once, when the file is read.
    class object_targets {
    public:
        object_targets(const int* first, const int* last) : first_(first), last_(last) {}
        const int* begin() const { return first_; }
        const int* end() const { return last_; }
        std::size_t size() const { return static_cast<std::size_t>(last_ - first_); }

    private:
        const int* first_;
        const int* last_;
    };
    object_targets targets_of(int index) const;

private:
    parsed_native_document(xml_tree tree, const std::string& source_name);

    void check_root(const std::string& namespace_uri) const;
    void index_objects();
    void find_targets();
    void check_reference_cycles() const;
    static constexpr std::size_t no_object = ~std::size_t(0);
    std::size_t find_cycle(const std::vector<std::size_t>* order) const;
    // The end of a top-level element's subtree: its last descendant + 1.
    xml_tree::index subtree_end(xml_tree::index top) const;

    struct object_entry {
        std::string_view id;  // the attribute's text, held by the tree
        xml_tree::index element;
    };

    // Held apart, so that nodes handed out stay valid when this moves.
    std::unique_ptr<xml_tree> tree_;
    std::string source_name_;
    std::vector<xml_tree::index> top_elements_;
    // In file order, found by id through a table of numbers (open addressing, at
    // most half full): about 32 bytes an object, where a map of strings took 90, and
    // one probe a lookup where a search of sorted ids took seventeen comparisons.
    std::vector<object_entry> objects_;
    std::vector<std::uint32_t> id_slots_;  // object number + 1, or 0 for a free slot
    // By the number of ids written as "id%d": object number + 1, or 0 for none.
    std::vector<std::uint32_t> by_number_;
    static constexpr std::size_t numbered_ids_per_object = 4;
    static constexpr std::size_t numbered_ids_minimum = 1024;
    // The targets of object i are targets_[target_starts_[i] .. target_starts_[i + 1]).
    std::vector<std::uint32_t> target_starts_;
    std::vector<int> targets_;
};

} // namespace pelarn
