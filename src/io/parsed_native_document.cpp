#include "io/parsed_native_document.h"

#include <stdexcept>
#include <utility>

#include <xercesc/dom/DOM.hpp>

#include "core/object.h"
#include "io/dom_nodes.h"
#include "util/error.h"
#include "util/xml_string.h"
#include "io/document_file_names.h"

namespace pelarn {

using namespace XERCES_CPP_NAMESPACE;

namespace {

// Loading follows a reference to an object not loaded yet at once, one level of
// call nesting per object in the chain. Files whose chains go deeper than this are
// refused instead of running out of stack (a level takes about 1 KB of stack in an
// optimised build and several times that with sanitizers). Real documents nest one
// level per level of their model tree, plus a few for meshes, materials and textures.
constexpr int max_reference_depth = 256;


bool has_factory(const DOMElement& object)
{
    const type_record* record = find_type(attribute_of(object, document_file::classname_attribute));
    return record && record->factory;
}

// The next node of a depth-first walk that stays inside `top`; null at the end.
DOMNode* next_in_walk(DOMNode* n, const DOMNode* top)
{
    if (DOMNode* child = n->getFirstChild()) return child;
    while (n != top) {
        if (DOMNode* sibling = n->getNextSibling()) return sibling;
        n = n->getParentNode();
    }
    return nullptr;
}

} // namespace

const char* const parsed_native_document::root_tag = "pelarn-document";
const char* const parsed_native_document::static_object_tag = "static-object";
const char* const parsed_native_document::object_tag = "object";

parsed_native_document parsed_native_document::read_file(const std::string& path, const xml_schema& schema)
{
    parsed_native_document parsed(xml_document::read_file(path, &schema), path);
    parsed.check_root(schema.namespace_uri);
    parsed.index_objects();
    parsed.check_reflists();
    parsed.check_reference_cycles();
    return parsed;
}

parsed_native_document::parsed_native_document(xml_document document, const std::string& source_name)
    : document_(std::move(document)), source_name_(source_name)
{
}

DOMElement* parsed_native_document::find_object(const std::string& id) const
{
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
}

// Validation applies the schema to elements of the document's namespace only; a
// root in any other namespace must not pass unchecked. Documents never carry a
// document type: one in a file can only serve to define entities.
void parsed_native_document::check_root(const std::string& namespace_uri) const
{
    if (document_.dom().getDoctype())
        PELARN_THROW(std::runtime_error, "\"" + source_name_ + "\" has a document type declaration");
    const DOMElement& root = document_.root();
    if (local_name_of(root) != root_tag || to_utf8(root.getNamespaceURI()) != namespace_uri)
        PELARN_THROW(std::runtime_error, "\"" + source_name_ + "\" is not a pelarn document");
}

void parsed_native_document::index_objects()
{
    const xml_string object_name(object_tag);
    for (DOMElement* e : child_elements(document_.root())) {
        top_elements_.push_back(e);
        if (!dom_nodes::has_tag(*e, object_name.c_str())) continue;
        const std::string id = attribute_of(*e, document_file::id_attribute);
        // The schema types ids as unique already; this keeps the index sound without it.
        if (!id.empty() && !objects_.emplace(id, e).second)
            PELARN_THROW(std::runtime_error, "object id \"" + id + "\" appears twice in \"" + source_name_ + "\"");
    }
}

// A reflist holds nothing but its items: its reader stops at any other node, and
// that must happen here rather than halfway through loading. One walk over the tree:
// the library's node list by tag name counts its whole tree again on every length
// query, which made this quadratic in the number of objects.
void parsed_native_document::check_reflists() const
{
    const xml_string reflist_name(document_file::reflist_tag);
    DOMElement* root = &document_.root();
    for (DOMNode* n = root; n; n = next_in_walk(n, root)) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
        if (!dom_nodes::has_tag(static_cast<const DOMElement&>(*n), reflist_name.c_str())) continue;
        for (DOMNode* item = n->getFirstChild(); item; item = item->getNextSibling()) {
            if (item->getNodeType() != DOMNode::ELEMENT_NODE)
                PELARN_THROW(std::runtime_error, "not a element node found in <reflist>");
        }
    }
}

// Loading an object reads its references, which load their targets in turn; a
// cycle among them would never end. Walks the graph of loadable objects without
// recursion and measures its longest chain on the way.
void parsed_native_document::check_reference_cycles() const
{
    const xml_string reference_name(document_file::reference_tag);
    const xml_string refitem_name(document_file::refitem_tag);

    std::map<std::string, std::vector<std::string>> edges;
    for (const auto& [id, element] : objects_) {
        if (!has_factory(*element)) continue;
        std::vector<std::string>& targets = edges[id];
        for (DOMNode* n = element->getFirstChild(); n; n = next_in_walk(n, element)) {
            if (n->getNodeType() != DOMNode::ELEMENT_NODE) continue;
            const auto& e = static_cast<const DOMElement&>(*n);
            if (!dom_nodes::has_tag(e, reference_name.c_str()) && !dom_nodes::has_tag(e, refitem_name.c_str()))
                continue;
            const std::string target = text_of(e);
            if (target != document_file::null_text && objects_.count(target)) targets.push_back(target);
        }
    }
    enum class state { unseen, open, done };
    std::map<std::string, state> states;
    std::map<std::string, int> depth; // the longest chain starting at an object
    for (const auto& start : edges) {
        if (states[start.first] != state::unseen) continue;
        // Each frame: an object and the index of its next target to visit.
        std::vector<std::pair<const std::string*, std::size_t>> stack{{&start.first, 0}};
        states[start.first] = state::open;
        while (!stack.empty()) {
            auto& [id, next] = stack.back();
            const auto found = edges.find(*id);
            const std::vector<std::string>* targets = found == edges.end() ? nullptr : &found->second;
            if (targets && next < targets->size()) {
                const std::string& target = (*targets)[next++];
                // Targets that load nothing end a chain.
                if (!edges.count(target)) continue;
                state& s = states[target];
                if (s == state::open)
                    PELARN_THROW(std::runtime_error,
                                 "reference cycle through object \"" + target + "\" in \"" + source_name_ + "\"");
                if (s == state::unseen) {
                    s = state::open;
                    stack.emplace_back(&edges.find(target)->first, 0);
                    if (static_cast<int>(stack.size()) > max_reference_depth)
                        PELARN_THROW(std::runtime_error,
                                     "references nested too deeply in \"" + source_name_ + "\"");
                }
                continue;
            }
            int longest = 0;
            if (targets)
                for (const std::string& target : *targets) {
                    const auto d = depth.find(target);
                    if (d != depth.end() && d->second > longest) longest = d->second;
                }
            depth[*id] = longest + 1;
            if (longest + 1 > max_reference_depth)
                PELARN_THROW(std::runtime_error, "references nested too deeply in \"" + source_name_ + "\"");
            states[*id] = state::done;
            stack.pop_back();
        }
    }
}

} // namespace pelarn
