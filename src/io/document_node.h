// A node of a document that serializers read or write: a node of a Xerces DOM
// (what tests and small in-memory documents use), of the compact xml_tree a
// document file is read into, or of the xml_write_tree a save builds. Reading works
// on the first two alike, writing on the first and the last, so one serializer body
// serves every case.
//
// A tree node also carries the `object` or `static-object` element it belongs to:
// the compact tree keeps no parent links, so the serializers hand it down instead.
#pragma once
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

#include "util/xml_tree.h"
#include "util/xml_write_tree.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace pelarn {

class document_node {
public:
    document_node() = default;
    // Not explicit: every DOM element is a node, and callers pass them as such.
    document_node(XERCES_CPP_NAMESPACE::DOMNode* node) : dom_(node) {}
    // The same, where DOMElement is only declared.
    document_node(XERCES_CPP_NAMESPACE::DOMElement* element);
    // A node of the tree; `owner` is the top element it belongs to.
    document_node(const xml_tree* tree, xml_tree::index n, xml_tree::index owner)
        : tree_(tree), index_(n), owner_(owner)
    {
    }
    // An element of a tree being built for writing.
    document_node(xml_write_tree* tree, xml_write_tree::index n) : out_(tree), index_(n) {}
    // A top-level element of the tree, its own owner.
    static document_node top(const xml_tree& tree, xml_tree::index n) { return document_node(&tree, n, n); }

    bool is_null() const { return !dom_ && !tree_ && !out_; }
    explicit operator bool() const { return !is_null(); }
    bool is_element() const;
    // The DOM element, or null for a tree node or a node that is no element.
    XERCES_CPP_NAMESPACE::DOMElement* dom_element() const;
    const xml_tree* tree() const { return tree_; }
    xml_tree::index index() const { return index_; }

    // Whether the node is an element with the local name `tag` (files may bind the
    // document's namespace to a prefix).
    bool has_tag(std::string_view tag) const;
    // The first child element with the tag whose attribute "name" is `name`, or null.
    document_node find_child(std::string_view tag, std::string_view name) const;
    // The same, where one holder asks for many children of this node: `lookup`
    // carries what the earlier lookups learnt (see xml_tree::child_lookup).
    document_node find_child(std::string_view tag, std::string_view name, xml_tree::child_lookup& lookup) const;
    // Any kind of node; null at the end.
    document_node first_child() const;
    document_node next_sibling() const;
    // The first element at or after this node among its siblings, or null.
    document_node element_from_here() const;
    // All child nodes, elements or not.
    int child_count() const;

    // The whole text content.
    std::string text() const;
    // The attribute's value, empty when absent.
    std::string attribute(std::string_view name) const;
    // Whether the element has the attribute, empty or not.
    bool has_attribute(std::string_view name) const;
    // The `object` or `static-object` element the node is part of, or null.
    document_node owner() const;
    // Reading a file's tree: gives the memory of the element's descendants back to
    // the system once its reader is done with them (see xml_tree::release_children);
    // the element reads as empty afterwards. Nothing for other nodes.
    void release_children() const;

    // Writing (DOM and write-tree elements): a new last child element, an
    // attribute, the element's text. std::logic_error on a node that cannot be written.
    document_node append_element(std::string_view tag) const;
    void set_attribute(std::string_view name, std::string_view value) const;
    void set_text(std::string_view text) const;

private:
    XERCES_CPP_NAMESPACE::DOMNode* dom_ = nullptr;
    const xml_tree* tree_ = nullptr;
    xml_write_tree* out_ = nullptr;
    xml_tree::index index_ = 0;
    xml_tree::index owner_ = xml_tree::none;
};

} // namespace pelarn
