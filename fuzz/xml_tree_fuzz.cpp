// The compact XML tree and its writer replace the library's DOM for documents, so
// for any input they must do what the DOM does: the tree reader refuses what the
// DOM reader refuses, with the same message, and reads the same elements, attributes
// and texts; a tree built for writing from what was read writes the bytes the
// library's writer makes of the same DOM, or both refuse. Any difference aborts.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "util/error.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "util/xml_tree.h"
#include "util/xml_write_tree.h"
#include "xml_fuzz_environment.h"

namespace pelarn::fuzz {
namespace {

void require(bool condition)
{
    if (!condition) std::abort();
}

template <class Body>
std::string error_of(Body body)
{
    try {
        body();
        return "";
    } catch (const std::runtime_error& e) {
        return message_of_error_text(e.what());
    }
}

// Compares the DOM element with the tree node, and copies the element into both
// writers on the way: its attributes, and its text when it holds no elements.
void compare_and_copy(const xercesc::DOMElement& e, const xml_tree& tree, xml_tree::index n, xml_document& dom_out,
                      xercesc::DOMElement& dom_copy, xml_write_tree& tree_out, xml_write_tree::index tree_copy)
{
    require(tree.kind(n) == xml_tree::node_kind::element);
    require(tree.name(n) == local_name_of(e));
    require(tree.text(n) == text_of(e));
    const xercesc::DOMNamedNodeMap* attributes = e.getAttributes();
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const std::string name = to_utf8(attributes->item(i)->getNodeName());
        if (name.rfind("xmlns", 0) == 0) continue;
        const std::string value = to_utf8(attributes->item(i)->getNodeValue());
        require(tree.attribute(n, name) == value);
        set_attribute(dom_copy, name, value);
        tree_out.set_attribute(tree_copy, name, value);
    }
    bool has_elements = false;
    xml_tree::index c = tree.first_child(n);
    // Adjacent texts and character data sections are one text to the tree; a run
    // that opens the element is the element's own text, compared with text() above.
    const auto is_text = [](const xercesc::DOMNode* x) {
        return x->getNodeType() == xercesc::DOMNode::TEXT_NODE ||
               x->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE;
    };
    const auto after_texts = [&](const xercesc::DOMNode* x, std::size_t& length) {
        for (length = 0; x && is_text(x); x = x->getNextSibling()) length += to_utf8(x->getNodeValue()).size();
        return x;
    };
    std::size_t run = 0;
    const xercesc::DOMNode* d = after_texts(e.getFirstChild(), run);
    while (d) {
        if (is_text(d)) {
            d = after_texts(d, run);
            if (run == 0) continue;
            require(c != xml_tree::none && tree.kind(c) == xml_tree::node_kind::text);
        } else if (d->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
            require(c != xml_tree::none);
            has_elements = true;
            const auto& child = static_cast<const xercesc::DOMElement&>(*d);
            const std::string name = local_name_of(child);
            compare_and_copy(child, tree, c, dom_out, append_element(dom_copy, name), tree_out,
                             tree_out.append_element(tree_copy, name));
            d = d->getNextSibling();
        } else {
            require(c != xml_tree::none && tree.kind(c) == xml_tree::node_kind::other);
            d = d->getNextSibling();
        }
        c = tree.next_sibling(c);
    }
    require(c == xml_tree::none);
    if (!has_elements && e.hasChildNodes()) {
        set_text(dom_copy, text_of(e));
        tree_out.set_text(tree_copy, text_of(e));
    }
}

} // namespace
} // namespace pelarn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pelarn;
    fuzz::ensure_xml_environment();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::optional<xml_document> dom;
    std::optional<xml_tree> tree;
    const std::string dom_error = fuzz::error_of([&] { dom.emplace(xml_document::read_memory(bytes, "fuzz.xml")); });
    const std::string tree_error =
        fuzz::error_of([&] { tree.emplace(xml_tree::read_memory(bytes, "fuzz.xml", nullptr)); });
    fuzz::require(dom_error == tree_error);
    if (!dom || !tree) return 0;

    const std::string root_name = local_name_of(dom->root());
    const std::string namespace_uri = to_utf8(dom->root().getNamespaceURI());
    fuzz::require(tree->root_namespace() == namespace_uri);
    xml_document dom_out(namespace_uri, root_name);
    xml_write_tree tree_out(namespace_uri, root_name);
    fuzz::compare_and_copy(dom->root(), *tree, xml_tree::root(), dom_out, dom_out.root(), tree_out,
                           xml_write_tree::root());
    std::string dom_bytes;
    std::string tree_bytes;
    const std::string dom_write_error = fuzz::error_of([&] { dom_bytes = dom_out.to_bytes(); });
    const std::string tree_write_error = fuzz::error_of([&] { tree_bytes = tree_out.to_bytes(); });
    fuzz::require(dom_write_error.empty() == tree_write_error.empty());
    fuzz::require(dom_bytes == tree_bytes);
    return 0;
}
