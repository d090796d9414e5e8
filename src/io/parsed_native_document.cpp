#include "io/parsed_native_document.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "core/object.h"
#include "util/error.h"
#include "util/xml_vocabulary.h"
#include "io/document_file_names.h"

namespace pelarn {

namespace {

bool has_factory(const xml_tree& tree, xml_tree::index object)
{
    const type_record* record =
        find_type(std::string(tree.attribute(object, document_file::classname_attribute)));
    return record && record->factory;
}

// What "pelarn.xsd" says of the file, in the form the reader checks while it reads:
// the same elements, attributes and content, refused with the same reasons.
xml_vocabulary native_vocabulary(const std::string& namespace_uri)
{
    using namespace document_file;
    using content = xml_vocabulary::content;
    const std::vector<std::string> object_content{property_tag, reference_tag, list_tag,
                                                  reflist_tag,  sub_object_tag, sub_object_list_tag};
    return xml_vocabulary(
        namespace_uri, parsed_native_document::root_tag,
        {
            {parsed_native_document::root_tag,
             content::elements,
             {parsed_native_document::static_object_tag, parsed_native_document::object_tag},
             {},
             {version_attribute},
             {}},
            {parsed_native_document::static_object_tag, content::elements, object_content, {name_attribute}, {}, {}},
            {parsed_native_document::object_tag,
             content::elements,
             object_content,
             {classname_attribute, id_attribute},
             {},
             id_attribute},
            {sub_object_tag, content::elements, object_content, {}, {name_attribute}, {}},
            {property_tag, content::text, {}, {name_attribute}, {}, {}},
            {reference_tag, content::text, {}, {name_attribute}, {}, {}},
            {list_tag, content::elements, {item_tag}, {name_attribute}, {}, {}},
            {item_tag, content::simple_text, {}, {}, {}, {}},
            {reflist_tag, content::elements, {refitem_tag}, {name_attribute}, {}, {}},
            {refitem_tag, content::simple_text, {}, {}, {}, {}},
            {sub_object_list_tag, content::elements, {sub_object_tag}, {name_attribute}, {}, {}},
        });
}

} // namespace

const char* const parsed_native_document::root_tag = "pelarn-document";
const char* const parsed_native_document::static_object_tag = "static-object";
const char* const parsed_native_document::object_tag = "object";

parsed_native_document parsed_native_document::read_file(const std::string& path, const std::string& namespace_uri)
{
    parsed_native_document parsed(xml_tree::read_file(path, native_vocabulary(namespace_uri)), path);
    parsed.check_root(namespace_uri);
    parsed.index_objects();
    parsed.check_reflists();
    parsed.check_reference_cycles();
    return parsed;
}

parsed_native_document parsed_native_document::read_memory(const std::string& bytes, const std::string& source_name,
                                                           const std::string& namespace_uri)
{
    parsed_native_document parsed(xml_tree::read_memory(bytes, source_name, native_vocabulary(namespace_uri)),
                                  source_name);
    parsed.check_root(namespace_uri);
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
    // Ids name one object each, as the schema types them. Named is the id whose
    // second element comes first in the file.
    const object_entry* repeated = nullptr;
    for (std::size_t i = 1; i < objects_.size(); ++i) {
        if (objects_[i].id == objects_[i - 1].id && (!repeated || objects_[i].element < repeated->element))
            repeated = &objects_[i];
    }
    if (repeated)
        PELARN_THROW(std::runtime_error, "XML error in \"" + source_name_ + "\": ID value '" +
                                             std::string(repeated->id) + "' is not unique");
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

std::vector<int> parsed_native_document::targets_of(int index) const
{
    std::vector<int> targets;
    const xml_tree& tree = *tree_;
    const xml_tree::index element = objects_[static_cast<std::size_t>(index)].element;
    if (!has_factory(tree, element)) return targets;
    const xml_tree::index reference_name = tree.find_name(document_file::reference_tag);
    const xml_tree::index refitem_name = tree.find_name(document_file::refitem_tag);
    std::unordered_set<int> seen;
    for (xml_tree::index n = element + 1, end = subtree_end(element); n < end; ++n) {
        const xml_tree::index name = tree.name_id(n);
        if (name == xml_tree::none || (name != reference_name && name != refitem_name)) continue;
        const std::string target = tree.text(n);
        if (target == document_file::null_text) continue;
        const int t = object_index(target);
        // A mesh names its material once per face: the list holds it once.
        if (t >= 0 && seen.insert(t).second) targets.push_back(t);
    }
    return targets;
}

// Loading an object reads the objects it refers to first; a cycle among them would
// never end. Walks the graph of loadable objects without recursion.
void parsed_native_document::check_reference_cycles() const
{
    const std::size_t count = objects_.size();
    enum class state : std::uint8_t { unseen, open, done };
    std::vector<state> states(count, state::unseen);
    const auto cycle_through = [&](std::size_t object) {
        PELARN_THROW(std::runtime_error, "reference cycle through object \"" + std::string(objects_[object].id) +
                                             "\" in \"" + source_name_ + "\"");
    };
    // Each frame: an object, its targets and the position of the next to visit.
    struct frame {
        std::size_t object;
        std::vector<int> targets;
        std::size_t next = 0;
    };
    std::vector<frame> stack;
    for (std::size_t start = 0; start < count; ++start) {
        if (states[start] != state::unseen) continue;
        states[start] = state::open;
        stack.push_back({start, targets_of(static_cast<int>(start))});
        while (!stack.empty()) {
            frame& top = stack.back();
            if (top.next < top.targets.size()) {
                const auto target = static_cast<std::size_t>(top.targets[top.next++]);
                if (states[target] == state::open) cycle_through(target);
                if (states[target] == state::unseen) {
                    states[target] = state::open;
                    stack.push_back({target, targets_of(static_cast<int>(target))});
                }
                continue;
            }
            states[top.object] = state::done;
            stack.pop_back();
        }
    }
}

} // namespace pelarn
