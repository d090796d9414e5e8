// Small DOM walks shared by the document serializer and its list serializers.
#pragma once
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

namespace pelarn::dom_nodes {

// The first element at or after `n` among its siblings, or null.
inline XERCES_CPP_NAMESPACE::DOMElement* element_from(XERCES_CPP_NAMESPACE::DOMNode* n)
{
    for (; n; n = n->getNextSibling())
        if (n->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE)
            return static_cast<XERCES_CPP_NAMESPACE::DOMElement*>(n);
    return nullptr;
}

// The first child of `parent` when `current` is null, otherwise the node after it.
inline XERCES_CPP_NAMESPACE::DOMNode* node_after(XERCES_CPP_NAMESPACE::DOMNode* parent,
                                                 XERCES_CPP_NAMESPACE::DOMNode* current)
{
    return current ? current->getNextSibling() : parent->getFirstChild();
}

// Whether the element's tag, without a namespace prefix, is `tag`: files may bind
// the document's namespace to a prefix.
inline bool has_tag(const XERCES_CPP_NAMESPACE::DOMElement& e, const XMLCh* tag)
{
    const XMLCh* local = e.getLocalName();
    return XERCES_CPP_NAMESPACE::XMLString::equals(local ? local : e.getTagName(), tag);
}

} // namespace pelarn::dom_nodes
