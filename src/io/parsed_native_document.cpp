#include "io/parsed_native_document.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/object.h"
#include "util/error.h"
#include "io/document_file_names.h"

namespace pelarn {

namespace {

// Loading follows a reference to an object not loaded yet at once, one level of
// call nesting per object in the chain. Files whose chains go deeper than this are
// refused instead of running out of stack (a level takes about 1 KB of stack in an
// optimised build and several times that with sanitizers). Real documents nest one
// level per level of their model tree, plus a few for meshes, materials and textures.
constexpr int max_reference_depth = 256;

bool has_factory(const xml_tree& tree, xml_tree::index object)
{
    const type_record* record =
        find_type(std::string(tree.attribute(object, document_file::classname_attribute)));
    return record && record->factory;
}

} // namespace

const char* const parsed_native_document::root_tag = "pelarn-document";
const char* const parsed_native_document::static_object_tag = "static-object";
const char* const parsed_native_document::object_tag = "object";

parsed_native_document parsed_native_document::read_file(const std::string& path, const xml_schema& schema)
{
    parsed_native_document parsed(xml_tree::read_file(path, &schema), path);
    parsed.check_root(schema.namespace_uri);
    parsed.index_objects();
    parsed.check_reflists();
    parsed.check_reference_cycles();
    return parsed;
}

parsed_native_document parsed_native_document::read_memory(const std::string& bytes, const std::string& source_name,
                                                           const xml_schema& schema)
{
    parsed_native_document parsed(xml_tree::read_memory(bytes, source_name, &schema), source_name);
    parsed.check_root(schema.namespace_uri);
    parsed.index_objects();
    parsed.check_reflists();
    parsed.check_reference_cycles();
    return parsed;
}

parsed_native_document::parsed_native_document(xml_tree tree, const std::string& source_name)
    : tree_(std::make_unique<xml_tree>(std::move(tree))), source_name_(source_name)
{
}

std::vector<document_node> parsed_native_document::top_elements() const
{
    std::vector<document_node> nodes;
    nodes.reserve(top_elements_.size());
    for (const xml_tree::index n : top_elements_) nodes.push_back(document_node::top(*tree_, n));
    return nodes;
}

document_node parsed_native_document::find_object(const std::string& id) const
{
    const auto it = objects_.find(id);
    return it == objects_.end() ? document_node() : document_node::top(*tree_, it->second);
}

// Validation applies the schema to elements of the document's namespace only; a
// root in any other namespace must not pass unchecked. Documents never carry a
// document type: one in a file can only serve to define entities.
void parsed_native_document::check_root(const std::string& namespace_uri) const
{
    if (tree_->has_doctype())
        PELARN_THROW(std::runtime_error, "\"" + source_name_ + "\" has a document type declaration");
    if (tree_->name(xml_tree::root()) != root_tag || tree_->root_namespace() != namespace_uri)
        PELARN_THROW(std::runtime_error, "\"" + source_name_ + "\" is not a pelarn document");
}

void parsed_native_document::index_objects()
{
    const xml_tree& tree = *tree_;
    const xml_tree::index object_name = tree.find_name(object_tag);
    const xml_tree::index id_name = tree.find_name(document_file::id_attribute);
    for (xml_tree::index e = tree.first_child(xml_tree::root()); e != xml_tree::none; e = tree.next_sibling(e)) {
        if (tree.kind(e) != xml_tree::node_kind::element) continue;
        top_elements_.push_back(e);
        if (tree.name_id(e) != object_name) continue;
        const std::string id(tree.attribute(e, id_name));
        // The schema types ids as unique already; this keeps the index sound without it.
        if (!id.empty() && !objects_.emplace(id, e).second)
            PELARN_THROW(std::runtime_error, "object id \"" + id + "\" appears twice in \"" + source_name_ + "\"");
    }
}

xml_tree::index parsed_native_document::subtree_end(xml_tree::index top) const
{
    const xml_tree::index next = tree_->next_sibling(top);
    return next == xml_tree::none ? static_cast<xml_tree::index>(tree_->size()) : next;
}

// A reflist holds nothing but its items: its reader stops at any other node, and
// that must happen here rather than halfway through loading. One pass over the
// nodes, which the tree keeps in document order.
void parsed_native_document::check_reflists() const
{
    const xml_tree& tree = *tree_;
    const xml_tree::index reflist_name = tree.find_name(document_file::reflist_tag);
    if (reflist_name == xml_tree::none) return;
    for (xml_tree::index n = 0; n < tree.size(); ++n) {
        if (tree.name_id(n) != reflist_name) continue;
        for (xml_tree::index item = tree.first_child(n); item != xml_tree::none; item = tree.next_sibling(item))
            if (tree.kind(item) != xml_tree::node_kind::element)
                PELARN_THROW(std::runtime_error, "not a element node found in <reflist>");
    }
}

// Loading an object reads its references, which load their targets in turn; a
// cycle among them would never end. Walks the graph of loadable objects without
// recursion and measures its longest chain on the way.
void parsed_native_document::check_reference_cycles() const
{
    const xml_tree& tree = *tree_;
    const xml_tree::index reference_name = tree.find_name(document_file::reference_tag);
    const xml_tree::index refitem_name = tree.find_name(document_file::refitem_tag);

    // Each object's targets once, in the order of their first reference: a mesh
    // names its material once per face.
    std::map<std::string, std::vector<std::string>> edges;
    std::unordered_set<std::string> seen;
    for (const auto& [id, element] : objects_) {
        if (!has_factory(tree, element)) continue;
        std::vector<std::string>& targets = edges[id];
        seen.clear();
        for (xml_tree::index n = element + 1, end = subtree_end(element); n < end; ++n) {
            const xml_tree::index name = tree.name_id(n);
            if (name == xml_tree::none || (name != reference_name && name != refitem_name)) continue;
            std::string target = tree.text(n);
            if (target == document_file::null_text || !objects_.count(target)) continue;
            if (seen.insert(target).second) targets.push_back(std::move(target));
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
