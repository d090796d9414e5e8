#include "io/parsed_native_document.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "core/object.h"
#include "util/error.h"
#include "io/document_file_names.h"

namespace pelarn {

namespace {

constexpr int max_reference_depth = parsed_native_document::max_reference_depth;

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

document_node parsed_native_document::top_element(std::size_t i) const
{
    return document_node::top(*tree_, top_elements_.at(i));
}

document_node parsed_native_document::find_object(const std::string& id) const
{
    const int index = object_index(id);
    return index < 0 ? document_node() : object_at(index);
}

int parsed_native_document::object_index(std::string_view id) const
{
    const auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                                     [](const object_entry& e, std::string_view key) { return e.id < key; });
    return it == objects_.end() || it->id != id ? -1 : static_cast<int>(it - objects_.begin());
}

document_node parsed_native_document::object_at(int index) const
{
    return document_node::top(*tree_, objects_.at(static_cast<std::size_t>(index)).element);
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
        const std::string_view id = tree.attribute(e, id_name);
        if (!id.empty()) objects_.push_back({id, e});
    }
    // Stable: objects of one id stay in file order.
    std::stable_sort(objects_.begin(), objects_.end(),
                     [](const object_entry& a, const object_entry& b) { return a.id < b.id; });
    // The schema types ids as unique already; this keeps the index sound without it.
    // Named is the id whose second element comes first in the file.
    const object_entry* repeated = nullptr;
    for (std::size_t i = 1; i < objects_.size(); ++i) {
        if (objects_[i].id == objects_[i - 1].id && (!repeated || objects_[i].element < repeated->element))
            repeated = &objects_[i];
    }
    if (repeated)
        PELARN_THROW(std::runtime_error, "object id \"" + std::string(repeated->id) + "\" appears twice in \"" +
                                             source_name_ + "\"");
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
// recursion and measures its longest chain on the way. Objects are known by their
// numbers here (see object_index), so the graph takes a few bytes an object.
void parsed_native_document::check_reference_cycles() const
{
    const xml_tree& tree = *tree_;
    const xml_tree::index reference_name = tree.find_name(document_file::reference_tag);
    const xml_tree::index refitem_name = tree.find_name(document_file::refitem_tag);
    const std::size_t count = objects_.size();
    constexpr std::uint32_t nobody = UINT32_MAX;

    // Each loadable object's targets once, in the order of their first reference (a
    // mesh names its material once per face): targets[first_target[i] ..
    // first_target[i + 1]). Objects that load nothing have no targets and end a chain.
    std::vector<bool> loadable(count);
    std::vector<std::uint32_t> first_target(count + 1);
    std::vector<std::uint32_t> targets;
    std::vector<std::uint32_t> seen_by(count, nobody);
    for (std::size_t i = 0; i < count; ++i) {
        first_target[i] = static_cast<std::uint32_t>(targets.size());
        const xml_tree::index element = objects_[i].element;
        if (!has_factory(tree, element)) continue;
        loadable[i] = true;
        for (xml_tree::index n = element + 1, end = subtree_end(element); n < end; ++n) {
            const xml_tree::index name = tree.name_id(n);
            if (name == xml_tree::none || (name != reference_name && name != refitem_name)) continue;
            const std::string target = tree.text(n);
            if (target == document_file::null_text) continue;
            const int t = object_index(target);
            if (t < 0 || seen_by[static_cast<std::size_t>(t)] == i) continue;
            seen_by[static_cast<std::size_t>(t)] = static_cast<std::uint32_t>(i);
            targets.push_back(static_cast<std::uint32_t>(t));
        }
    }
    first_target[count] = static_cast<std::uint32_t>(targets.size());
    std::vector<std::uint32_t>().swap(seen_by);

    enum class state : std::uint8_t { unseen, open, done };
    std::vector<state> states(count, state::unseen);
    std::vector<int> depth(count, 0);  // the longest chain starting at an object
    const auto cycle_through = [&](std::uint32_t object) {
        PELARN_THROW(std::runtime_error, "reference cycle through object \"" + std::string(objects_[object].id) +
                                             "\" in \"" + source_name_ + "\"");
    };
    const auto too_deep = [&] {
        PELARN_THROW(std::runtime_error, "references nested too deeply in \"" + source_name_ + "\"");
    };
    // Each frame: an object and the position of its next target to visit.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    for (std::uint32_t start = 0; start < count; ++start) {
        if (!loadable[start] || states[start] != state::unseen) continue;
        stack.assign(1, {start, first_target[start]});
        states[start] = state::open;
        while (!stack.empty()) {
            auto& [object, next] = stack.back();
            if (next < first_target[object + 1]) {
                const std::uint32_t target = targets[next++];
                if (!loadable[target]) continue;
                if (states[target] == state::open) cycle_through(target);
                if (states[target] == state::unseen) {
                    states[target] = state::open;
                    stack.emplace_back(target, first_target[target]);
                    if (static_cast<int>(stack.size()) > max_reference_depth) too_deep();
                }
                continue;
            }
            int longest = 0;
            for (std::uint32_t k = first_target[object]; k < first_target[object + 1]; ++k)
                longest = std::max(longest, depth[targets[k]]);
            depth[object] = longest + 1;
            if (longest + 1 > max_reference_depth) too_deep();
            states[object] = state::done;
            stack.pop_back();
        }
    }
}

} // namespace pelarn
