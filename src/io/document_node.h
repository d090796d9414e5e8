// A node of a document that serializers read or write: either a node of a Xerces
// DOM (what a save builds, and what tests make in memory) or a node of the compact
// xml_tree a document file is read into. Reading works on both alike, so one
// serializer body reads either; writing needs the DOM.
//
// A tree node also carries the `object` or `static-object` element it belongs to:
// the compact tree keeps no parent links, so the serializers hand it down instead.
#pragma once
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

#include "util/xml_tree.h"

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
    // A top-level element of the tree, its own owner.
    static document_node top(const xml_tree& tree, xml_tree::index n) { return document_node(&tree, n, n); }

    bool is_null() const { return !dom_ && !tree_; }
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
    // The `object` or `static-object` element the node is part of, or null.
    document_node owner() const;

private:
    XERCES_CPP_NAMESPACE::DOMNode* dom_ = nullptr;
    const xml_tree* tree_ = nullptr;
    xml_tree::index index_ = 0;
    xml_tree::index owner_ = xml_tree::none;
};

} // namespace pelarn
