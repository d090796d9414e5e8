#include "io/parsed_native_document.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <functional>
#include <string_view>
#include <utility>

#include "core/object.h"
#include "util/byte_text.h"
#include "util/error.h"
#include "util/xml_vocabulary.h"
#include "io/document_file_names.h"

namespace pelarn {

namespace {

bool has_factory(std::string_view class_name)
{
    const type_record* record = find_type(std::string(class_name));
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
            {property_tag, content::text, {}, {name_attribute}, {byte_text::form_attribute}, {}},
            {reference_tag, content::text, {}, {name_attribute}, {}, {}},
            {list_tag, content::elements, {item_tag}, {name_attribute}, {}, {}},
            {item_tag, content::simple_text, {}, {}, {}, {}},
            // Its reader stops at any other node: that must happen here, with the
            // line, rather than halfway through loading.
            {reflist_tag, content::elements_alone, {refitem_tag}, {name_attribute}, {}, {}},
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
    parsed.find_targets();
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
    parsed.find_targets();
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

namespace {

// The number of an id this program writes ("id" and a decimal number without
// leading zeros, below `limit`), or -1 for any other id.
long long written_id_number(std::string_view id, std::size_t limit)
{
    constexpr std::size_t prefix = 2;
    if (id.size() <= prefix || id.size() > prefix + 9 || id[0] != 'i' || id[1] != 'd') return -1;
    if (id[prefix] == '0' && id.size() > prefix + 1) return -1;
    long long n = 0;
    for (std::size_t i = prefix; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return -1;
        n = n * 10 + (id[i] - '0');
    }
    return static_cast<std::size_t>(n) < limit ? n : -1;
}

} // namespace

int parsed_native_document::object_index(std::string_view id) const
{
    const long long number = written_id_number(id, by_number_.size());
    if (number >= 0) return static_cast<int>(by_number_[static_cast<std::size_t>(number)]) - 1;
    if (id_slots_.empty()) return -1;
    const std::size_t mask = id_slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>()(id) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = id_slots_[slot];
        if (entry == 0) return -1;
        if (objects_[entry - 1].id == id) return static_cast<int>(entry - 1);
    }
}

document_node parsed_native_document::object_at(int index) const
{
    return document_node::top(*tree_, objects_.at(static_cast<std::size_t>(index)).element);
}

// The reader refuses a root of another name or namespace already; this keeps the
// tree sound whatever reads it. Documents never carry a document type: one in a
// file can only serve to define entities.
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
    // Counted first, so both lists are made once at their size: grown by doubling,
    // a large file's lists would be copied into new memory a dozen times.
    std::size_t top_count = 0;
    for (xml_tree::index e = tree.first_child(xml_tree::root()); e != xml_tree::none; e = tree.next_sibling(e))
        if (tree.kind(e) == xml_tree::node_kind::element) ++top_count;
    top_elements_.reserve(top_count);
    objects_.reserve(top_count);
    for (xml_tree::index e = tree.first_child(xml_tree::root()); e != xml_tree::none; e = tree.next_sibling(e)) {
        if (tree.kind(e) != xml_tree::node_kind::element) continue;
        top_elements_.push_back(e);
        if (tree.name_id(e) != object_name) continue;
        const std::string_view id = tree.attribute(e, id_name);
        if (!id.empty()) objects_.push_back({id, e});
    }
    // Ids as this program writes them are found by their number, in an array of up
    // to a few numbers an object: most lookups then read one entry, instead of a
    // hash slot, an object entry and the id's text. Other ids go to the hash table.
    by_number_.assign(std::max<std::size_t>(numbered_ids_minimum, numbered_ids_per_object * objects_.size()), 0);
    // The table holds the other ids only, so a file of written ids makes none.
    std::size_t others = 0;
    for (const object_entry& o : objects_)
        if (written_id_number(o.id, by_number_.size()) < 0) ++others;
    std::size_t slots = 16;
    while (slots < 2 * others) slots *= 2;
    if (others > 0) id_slots_.assign(slots, 0);
    const std::size_t mask = slots - 1;
    const auto repeated = [this](std::string_view id) {
        // Ids name one object each, as the schema types them; named is the id whose
        // second element comes first in the file.
        PELARN_THROW(std::runtime_error,
                     "XML error in \"" + source_name_ + "\": ID value '" + text_excerpt(id) + "' is not unique");
    };
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        const std::string_view id = objects_[i].id;
        const long long number = written_id_number(id, by_number_.size());
        if (number >= 0) {
            std::uint32_t& entry = by_number_[static_cast<std::size_t>(number)];
            if (entry != 0) repeated(id);
            entry = static_cast<std::uint32_t>(i + 1);
            continue;
        }
        std::size_t slot = std::hash<std::string_view>()(id) & mask;
        for (; id_slots_[slot] != 0; slot = (slot + 1) & mask)
            if (objects_[id_slots_[slot] - 1].id == id) repeated(id);
        id_slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

xml_tree::index parsed_native_document::subtree_end(xml_tree::index top) const
{
    const xml_tree::index next = tree_->next_sibling(top);
    return next == xml_tree::none ? static_cast<xml_tree::index>(tree_->size()) : next;
}

parsed_native_document::object_targets parsed_native_document::targets_of(int index) const
{
    const auto i = static_cast<std::size_t>(index);
    return {targets_.data() + target_starts_[i], targets_.data() + target_starts_[i + 1]};
}

void parsed_native_document::find_targets()
{
    const xml_tree& tree = *tree_;
    const xml_tree::index reference_name = tree.find_name(document_file::reference_tag);
    const xml_tree::index refitem_name = tree.find_name(document_file::refitem_tag);
    const std::size_t count = objects_.size();
    target_starts_.assign(count + 1, 0);
    // The object whose targets last took each object in: a mesh names its material
    // once per face, the list holds it once.
    std::vector<int> taken_by(count, -1);
    std::string joined;
    // Objects of one class follow each other: the class last looked up is asked again.
    std::string_view last_class;
    bool last_loads = false;
    const xml_tree::index classname = tree.find_name(document_file::classname_attribute);
    for (std::size_t object = 0; object < count; ++object) {
        target_starts_[object] = static_cast<std::uint32_t>(targets_.size());
        const xml_tree::index element = objects_[object].element;
        const std::string_view class_name = tree.attribute(element, classname);
        if (object == 0 || class_name != last_class) {
            last_class = class_name;
            last_loads = has_factory(class_name);
        }
        if (!last_loads) continue;
        for (xml_tree::index n = element + 1, end = subtree_end(element); n < end; ++n) {
            const xml_tree::index name = tree.name_id(n);
            if (name == xml_tree::none || (name != reference_name && name != refitem_name)) continue;
            std::string_view target = tree.own_text(n);
            if (tree.first_child(n) != xml_tree::none) {
                joined = tree.text(n);
                target = joined;
            }
            if (target == document_file::null_text) continue;
            const int t = object_index(target);
            if (t >= 0 && taken_by[static_cast<std::size_t>(t)] != static_cast<int>(object)) {
                taken_by[static_cast<std::size_t>(t)] = static_cast<int>(object);
                targets_.push_back(t);
            }
        }
    }
    target_starts_[count] = static_cast<std::uint32_t>(targets_.size());
    if (targets_.size() > 0xFFFFFFFFu) PELARN_THROW(std::runtime_error, "too many references");
}

// Loading an object reads the objects it refers to first; a cycle among them would
// never end. Walks the graph of loadable objects without recursion, from each
// object in turn as `order` gives them (file order when null); the object that
// closes the first cycle met, or none.
std::size_t parsed_native_document::find_cycle(const std::vector<std::size_t>* order) const
{
    const std::size_t count = objects_.size();
    enum class state : std::uint8_t { unseen, open, done };
    std::vector<state> states(count, state::unseen);
    // Each frame: an object and its targets still to visit.
    struct frame {
        std::size_t object;
        const int* next;
        const int* end;
    };
    std::vector<frame> stack;
    const auto push = [&](std::size_t object) {
        states[object] = state::open;
        const object_targets targets = targets_of(static_cast<int>(object));
        stack.push_back({object, targets.begin(), targets.end()});
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = order ? (*order)[i] : i;
        if (states[start] != state::unseen) continue;
        push(start);
        while (!stack.empty()) {
            frame& top = stack.back();
            if (top.next != top.end) {
                const auto target = static_cast<std::size_t>(*top.next++);
                if (states[target] == state::open) return target;
                if (states[target] == state::unseen) push(target);
                continue;
            }
            states[top.object] = state::done;
            stack.pop_back();
        }
    }
    return no_object;
}

// Whether there is a cycle does not depend on where the walk starts; which one is
// named does. Named is the cycle met first when the walk takes the objects in the
// text order of their ids, the same whatever order the file lists them in; that
// order is sorted only when there is a cycle to name.
void parsed_native_document::check_reference_cycles() const
{
    if (find_cycle(nullptr) == no_object) return;
    std::vector<std::size_t> by_id(objects_.size());
    for (std::size_t i = 0; i < by_id.size(); ++i) by_id[i] = i;
    std::stable_sort(by_id.begin(), by_id.end(),
                     [this](std::size_t a, std::size_t b) { return objects_[a].id < objects_[b].id; });
    const std::size_t object = find_cycle(&by_id);
    PELARN_THROW(std::runtime_error, "reference cycle through object \"" + text_excerpt(objects_[object].id) +
                                         "\" in \"" + source_name_ + "\"");
}

} // namespace pelarn
