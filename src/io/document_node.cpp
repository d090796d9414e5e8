/*
 * Turns one node interface into calls on whichever tree stands behind it. Reading methods test
 * `tree_` first and otherwise use `dom_`; writing methods test `out_` first and otherwise use
 * `dom_`. A node being built for writing therefore reads as null or empty, and a file's tree node
 * refuses to be written. Steps to a child or sibling hand `owner_` on, since that tree has no way
 * back up to the object element. The null node ends sibling walks and stands for a failed search.
 */
#include "io/document_node.h"

#include <stdexcept>

#include <xercesc/dom/DOM.hpp>

#include "io/document_file_names.h"
#include "io/parsed_native_document.h"
#include "util/error.h"
#include "util/xml_string.h"

namespace pelarn {

namespace document_node_detail {

using xercesc::DOMElement;
using xercesc::DOMNode;

// Accepts null, so callers pass `dom_` without a check of their own. The node type is tested first
// because the static_cast itself checks nothing.
DOMElement* as_element(DOMNode* n)
{
    return n && n->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(n) : nullptr;
}

bool dom_has_tag(const DOMElement& e, std::string_view tag)
{
    return local_name_of(e) == tag;
}

bool is_object_tag(std::string_view tag)
{
    return tag == parsed_native_document::object_tag || tag == parsed_native_document::static_object_tag;
}

} // namespace document_node_detail

// Converting the element pointer to its base class needs the full DOM class, which is known here
// but not in the header.
document_node::document_node(xercesc::DOMElement* element) : dom_(element) {}

bool document_node::is_element() const
{
    if (tree_) return tree_->kind(index_) == xml_tree::node_kind::element;
    return document_node_detail::as_element(dom_) != nullptr;
}

xercesc::DOMElement* document_node::dom_element() const
{
    return document_node_detail::as_element(dom_);
}

bool document_node::has_tag(std::string_view tag) const
{
    if (tree_) return tree_->kind(index_) == xml_tree::node_kind::element && tree_->name(index_) == tag;
    const xercesc::DOMElement* e = document_node_detail::as_element(dom_);
    return e && document_node_detail::dom_has_tag(*e, tag);
}

document_node document_node::find_child(std::string_view tag, std::string_view name) const
{
    if (tree_) {
        // Names are compared by their interned ids: one lookup for the whole search.
        const xml_tree::index tag_id = tree_->find_name(tag);
        const xml_tree::index name_key = tree_->find_name(document_file::name_attribute);
        // A tag name the tree does not know cannot be on one of its children, so the walk is
        // skipped.
        if (tag_id == xml_tree::none) return {};
        for (xml_tree::index c = tree_->first_child(index_); c != xml_tree::none; c = tree_->next_sibling(c))
            if (tree_->name_id(c) == tag_id && tree_->attribute(c, name_key) == name)
                return document_node(tree_, c, owner_);
        return {};
    }
    // The name is compared with an attribute that reads as empty when absent, so on a DOM an empty
    // `name` also matches a child without one.
    for (document_node c = first_child(); c; c = c.next_sibling())
        if (c.has_tag(tag) && c.attribute(document_file::name_attribute) == name) return c;
    return {};
}

document_node document_node::find_child(std::string_view tag, std::string_view name,
                                        xml_tree::child_lookup& lookup) const
{
    // A DOM has no use for `lookup`: it stays untouched and the children are walked from the first
    // one again.
    if (!tree_) return find_child(tag, name);
    const xml_tree::index c =
        tree_->find_child(index_, tag, document_file::name_attribute, name, lookup);
    return c == xml_tree::none ? document_node() : document_node(tree_, c, owner_);
}

document_node document_node::first_child() const
{
    if (tree_) {
        const xml_tree::index c = tree_->first_child(index_);
        // The tree's end marker becomes a null node here, so that a loop such as `for (c =
        // first_child(); c; c = c.next_sibling())` ends alike on both trees.
        return c == xml_tree::none ? document_node() : document_node(tree_, c, owner_);
    }
    return dom_ ? document_node(dom_->getFirstChild()) : document_node();
}

document_node document_node::next_sibling() const
{
    if (tree_) {
        const xml_tree::index s = tree_->next_sibling(index_);
        return s == xml_tree::none ? document_node() : document_node(tree_, s, owner_);
    }
    return dom_ ? document_node(dom_->getNextSibling()) : document_node();
}

// An element returns itself, so a loop over elements must call next_sibling before asking again or
// it stays in place. With the siblings text, element, text, the first two give the element and the
// last gives null.
document_node document_node::element_from_here() const
{
    document_node n = *this;
    while (n && !n.is_element()) n = n.next_sibling();
    return n;
}

int document_node::child_count() const
{
    // Text between tags counts too: in a DOM, one child element with a line break before and after
    // it gives 3. On a file's tree the siblings are walked at each call, so keep the result rather
    // than asking in a loop condition.
    if (!tree_) return dom_ ? static_cast<int>(dom_->getChildNodes()->getLength()) : 0;
    int count = 0;
    for (xml_tree::index c = tree_->first_child(index_); c != xml_tree::none; c = tree_->next_sibling(c)) ++count;
    return count;
}

// Nodes below this element that are still held elsewhere must not be used after this call.
void document_node::release_children() const
{
    // The trees a load reads are its own, handed to the readers as const so that
    // they cannot change what they read; forgetting what a reader is done with is
    // the one change allowed.
    if (tree_) const_cast<xml_tree*>(tree_)->release_children(index_);
}

std::string document_node::text() const
{
    if (tree_) return tree_->text(index_);
    return dom_ ? text_of(*dom_) : std::string();
}

std::string document_node::attribute(std::string_view name) const
{
    if (tree_) return std::string(tree_->attribute(index_, name));
    const xercesc::DOMElement* e = document_node_detail::as_element(dom_);
    return e ? attribute_of(*e, std::string(name)) : std::string();
}

bool document_node::has_attribute(std::string_view name) const
{
    // An attribute present but empty gives true here, while attribute() returns an empty string
    // for both cases. Readers that must tell them apart ask this first.
    if (tree_) return tree_->has_attribute(index_, name);
    const xercesc::DOMElement* e = document_node_detail::as_element(dom_);
    return e && e->hasAttribute(xml_string(std::string(name)).c_str());
}

document_node document_node::owner() const
{
    // The result is its own owner, so asking it again gives the same element.
    if (tree_) return owner_ == xml_tree::none ? document_node() : document_node(tree_, owner_, owner_);
    // The walk starts at the node itself, so an object element is its own owner, and the nearest
    // enclosing one wins. It ends with null above the document's root.
    for (xercesc::DOMNode* n = dom_; n; n = n->getParentNode()) {
        const xercesc::DOMElement* e = document_node_detail::as_element(n);
        if (e && document_node_detail::is_object_tag(local_name_of(*e))) return document_node(n);
    }
    return {};
}

document_node document_node::append_element(std::string_view tag) const
{
    // This test must come first: a node being built has no DOM element and would otherwise be
    // refused below. A file's tree node has neither and ends in the logic_error.
    if (out_) return document_node(out_, out_->append_element(index_, tag));
    xercesc::DOMElement* e = dom_element();
    if (!e) PELARN_THROW(std::logic_error, "not a writable element");
    // The `pelarn::` prefix is needed because the member of the same name hides the free function.
    return document_node(&pelarn::append_element(*e, std::string(tag)));
}

void document_node::set_attribute(std::string_view name, std::string_view value) const
{
    if (out_) return out_->set_attribute(index_, name, value);
    xercesc::DOMElement* e = dom_element();
    if (!e) PELARN_THROW(std::logic_error, "not a writable element");
    pelarn::set_attribute(*e, std::string(name), std::string(value));
}

void document_node::set_text(std::string_view text) const
{
    if (out_) return out_->set_text(index_, text);
    xercesc::DOMElement* e = dom_element();
    if (!e) PELARN_THROW(std::logic_error, "not a writable element");
    pelarn::set_text(*e, std::string(text));
}

} // namespace pelarn
