#include "io/pelarn_file_handler.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <wx/intl.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "core/document.h"
#include "core/document_data.h"
#include "core/object.h"
#include "core/static_object.h"
#include "core/static_object_registry.h"
#include "io/document_serializer.h"
#include "io/parsed_native_document.h"
#include "util/atomic_file_writer.h"
#include "util/error.h"
#include "util/error_context.h"
#include "util/heap_policy.h"
#include "util/slot_pool.h"
#include "util/string_functions.h"
#include "util/warnings.h"
#include "util/xml_document.h"
#include "util/xml_string.h"
#include "util/xml_write_tree.h"
#include "core/app_directories.h"
#include "io/document_file_names.h"

namespace pelarn {

using namespace XERCES_CPP_NAMESPACE;

namespace {

// Dangling references are named one by one up to this many; the rest are counted.
constexpr std::size_t listed_missing_references = 5;

// About what an object takes in small blocks of the heap (an object of the size of a
// group model with its links and lists: about 330 bytes); the heap is readied for
// that much before the objects are made. Group models themselves come from a pool of
// their own (readied below), so for them this is more than the heap will take: the
// heap only keeps the room ready, it does not write it.
constexpr std::size_t heap_bytes_per_object = 384;

// Readies the pools of the classes whose objects come by the ten thousand for the
// objects of their class in the file (see slot_pool.h). Objects of one class mostly
// follow one another, so a class's pool is looked up when the class changes.
void reserve_class_pools(const parsed_native_document& parsed)
{
    std::vector<std::pair<slot_pool*, std::size_t>> counts;
    std::string last_class;
    slot_pool* last_pool = nullptr;
    for (int i = 0, n = parsed.object_count(); i < n; ++i) {
        const std::string class_name = parsed.object_at(i).attribute(document_file::classname_attribute);
        if (i == 0 || class_name != last_class) {
            last_class = class_name;
            last_pool = slot_pool::class_pool(class_name);
        }
        if (!last_pool) continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == last_pool; });
        if (it == counts.end()) it = counts.insert(counts.end(), {last_pool, 0});
        ++it->second;
    }
    for (const auto& [pool, count] : counts) pool->reserve(count);
}

// A failure already said in full: the reason, the object it concerns and the file.
// The objects that were reading the failed one when it failed pass it on as it is.
class object_read_failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one object (or static object) through `read`; a failure names the object
// and the file, once, at the object where it happened.
template <class Read>
void read_naming_failures(const document_serializer& serializer, Read read)
{
    try {
        read();
    } catch (const object_read_failure&) {
        throw;
    } catch (const std::exception& e) {
        throw object_read_failure(PELARN_ERROR_TEXT(
            failure_in(e, serializer.owner_text(), document::instance().loading_filename())));
    }
}

// Stops a save once a text that no XML can carry went into the file, naming the
// object whose texts were just added (it holds that text) and the file: the writing
// of the file would refuse the text naming neither.
[[noreturn]] void refuse_uncarried_text(const std::string& object, const std::string& path)
{
    PELARN_THROW(std::runtime_error,
                 "cannot write XML: invalid or illegal XML character in " + object + " of \"" + path + "\"");
}

int clamp_percent(double value)
{
    return static_cast<int>(std::clamp(value, 0.0, 100.0));
}

// The message of any failure a save or load can meet: the XML library's own
// exceptions are not standard exceptions.
template <class Body>
void run_reporting(Body body, std::string& failure)
{
    try {
        body();
    } catch (const XMLException& e) {
        failure = to_utf8(e.getMessage());
    } catch (const DOMException& e) {
        failure = to_utf8(e.getMessage());
    } catch (const OutOfMemoryException&) {
        failure = "out of memory";
    } catch (const std::exception& e) {
        failure = e.what();
        if (failure.empty()) failure = "unknown error";
    }
}

} // namespace

const char* const pelarn_file_handler::namespace_uri = "urn:pelarn:document";
const char* const pelarn_file_handler::schema_file_name = "pelarn.xsd";

pelarn_file_handler::pelarn_file_handler() : resource_directory_(pelarn::resource_directory()) {}

pelarn_file_handler::~pelarn_file_handler() = default;

void pelarn_file_handler::save(const std::string& path)
{
    save_objects(path, document::instance().data_list(), static_object_registry::instance().static_objects());
}

void pelarn_file_handler::save_objects(const std::string& path, const std::vector<document_data*>& data,
                                       const std::vector<static_object*>& statics)
{
    std::string failure;
    // Files the objects write beside the document (the rendered picture) are
    // committed after it, or removed when it fails.
    atomic_commit_group companions;
    run_reporting(
        [&] {
            // Built as a compact tree, not a DOM: a DOM takes about twenty times the file.
            xml_write_tree file(namespace_uri, parsed_native_document::root_tag);
            const document_node root(&file, xml_write_tree::root());
            root.set_attribute(document_file::version_attribute, version_text());
            total_ = static_cast<int>(data.size());
            count_ = 0;
            for (static_object* s : statics) {
                const document_node e = root.append_element(parsed_native_document::static_object_tag);
                e.set_attribute(document_file::name_attribute, s->name());
                document_serializer serializer(e, this, true);
                s->serialize(serializer);
                if (!file.carries_every_text())
                    refuse_uncarried_text("static object \"" + text_excerpt(s->name()) + "\"", path);
            }
            for (document_data* d : data) {
                const document_node e = root.append_element(parsed_native_document::object_tag);
                e.set_attribute(document_file::classname_attribute, d->type()->name);
                e.set_attribute(document_file::id_attribute, document_serializer::reference_text(d));
                document_serializer serializer(e, this, true);
                d->serialize(serializer);
                if (!file.carries_every_text())
                    refuse_uncarried_text(std::string(d->type()->name) + " \"" + text_excerpt(d->name()) + "\" (" +
                                              document_serializer::reference_text(d) + ")",
                                          path);
                document::instance().set_io_progress(clamp_percent((count_ + 1) * 100.0 / total_));
                ++count_;
            }
            // Written beside the target and renamed over it once complete.
            file.write_file(path);
        },
        failure);
    if (!failure.empty()) PELARN_THROW(std::runtime_error, failure);
    try {
        companions.commit();
    } catch (const std::exception& e) {
        // The document is complete without them.
        warn(message_of_error_text(e.what()));
    }
}

std::unique_ptr<parsed_native_document> pelarn_file_handler::read(const std::string& path) const
{
    // The schema ships with the program as the file's description; the reader
    // checks what it says itself.
    const std::string schema_path = resource_directory_ + schema_file_name;
    if (!std::ifstream(schema_path)) PELARN_THROW(std::runtime_error, "cannot find pelarn xml schema");
    // The tree readies its own storage from the file's size.
    return std::make_unique<parsed_native_document>(parsed_native_document::read_file(path, namespace_uri));
}

void pelarn_file_handler::prepare_load(const std::string& path)
{
    prepared_.reset();
    prepared_path_.clear();
    std::string failure;
    run_reporting([&] { prepared_ = read(path); }, failure);
    if (!failure.empty()) PELARN_THROW(std::runtime_error, failure);
    prepared_path_ = path;
}

void pelarn_file_handler::load(const std::string& path, bool importing)
{
    std::unique_ptr<parsed_native_document> parsed;
    if (prepared_ && prepared_path_ == path) parsed = std::move(prepared_);
    prepared_.reset();
    prepared_path_.clear();

    std::string failure;
    run_reporting(
        [&] {
            importing_ = importing;
            if (!parsed) parsed = read(path);
            load_parsed(*parsed);
            // The tree goes before the steps left for after it, and its memory
            // back to the system: malloc keeps freed blocks of the tree's size in
            // its heap, where what the steps read (the rendered image beside the
            // document) would come on top of them instead of taking their place.
            loading_ = nullptr;
            parsed.reset();
            release_free_heap_memory();
            std::vector<std::function<void()>> steps;
            steps.swap(after_tree_);
            for (const std::function<void()>& step : steps) step();
        },
        failure);
    reset_load_state();
    if (!failure.empty()) PELARN_THROW(std::runtime_error, failure);
}

void pelarn_file_handler::load_parsed(const parsed_native_document& parsed)
{
    loading_ = &parsed;
    total_ = parsed.object_count();
    count_ = 0;
    loaded_objects_.assign(static_cast<std::size_t>(total_), nullptr);
    object_states_.assign(static_cast<std::size_t>(total_), object_state::unread);
    document::instance().reserve_data(static_cast<std::size_t>(total_));
    prepare_heap_growth(static_cast<std::size_t>(total_) * heap_bytes_per_object);
    reserve_class_pools(parsed);
    for (std::size_t i = 0, n = parsed.top_element_count(); i < n; ++i) {
        const document_node e = parsed.top_element(i);
        if (e.has_tag(parsed_native_document::static_object_tag)) {
            // A static object this program does not have is skipped.
            const std::string name = e.attribute(document_file::name_attribute);
            static_object* s = static_object_registry::instance().find_static_object(name);
            if (!s) continue;
            document_serializer serializer(e, this, false);
            read_naming_failures(serializer, [&] { s->serialize(serializer); });
        } else if (e.has_tag(parsed_native_document::object_tag)) {
            load_object(e);
        }
    }
    if (unknown_objects_ > listed_missing_references)
        warn(to_std_string(wxString::Format(_("and %d more objects of classes this program does not know or that make "
                                              "no document objects are left out"),
                                            static_cast<int>(unknown_objects_ - listed_missing_references))));
    if (missing_ids_.size() > listed_missing_references)
        warn(to_std_string(wxString::Format(_("and references to %d more ids no object of the file has are left empty"),
                                            static_cast<int>(missing_ids_.size() - listed_missing_references))));
}

void pelarn_file_handler::reset_load_state()
{
    loading_ = nullptr;
    std::vector<document_data*>().swap(loaded_objects_);
    std::vector<object_state>().swap(object_states_);
    after_tree_.clear();
    missing_ids_.clear();
    unknown_objects_ = 0;
    importing_ = false;
}

document_data* pelarn_file_handler::resolve_id(const std::string& id)
{
    if (!loading_) return nullptr;
    const int index = loading_->object_index(id);
    if (index < 0) {
        // Read as null, as ever; said once per id, and for the first few ids only:
        // the rest are counted at the end of the file.
        if (missing_ids_.insert(id).second && missing_ids_.size() <= listed_missing_references)
            warn(to_std_string(wxString::Format(_("a reference to \"%s\", which no object of the file has, is left empty"),
                                                to_wx_string(text_excerpt(id)))));
        return nullptr;
    }
    return load_object_at(index);
}

document_data* pelarn_file_handler::load_object(const document_node& element)
{
    const std::string id = element.attribute(document_file::id_attribute);
    if (id.empty() || !loading_) return nullptr;
    const int index = loading_->object_index(id);
    return index < 0 ? nullptr : load_object_at(index);
}

document_data* pelarn_file_handler::load_object_at(int index)
{
    const auto i = static_cast<std::size_t>(index);
    if (object_states_[i] == object_state::read) return loaded_objects_[i];
    // The cycle check of the parsed file keeps this from happening; the guard keeps
    // a missed cycle from reading an object inside its own reading.
    if (object_states_[i] == object_state::being_read)
        PELARN_THROW(std::runtime_error,
                     "reference cycle through object \"" +
                         text_excerpt(loading_->object_at(index).attribute(document_file::id_attribute)) + "\"");
    if (!begin_object(index)) return nullptr;

    // Depth first with a stack of its own, so that a chain of references of any
    // depth (a model tree nested thousands of levels deep) takes no call stack:
    // every object is made and added to the document when the walk first meets it,
    // in the order its references would meet it, and read once every object it
    // refers to is read. Its references are then answered at once.
    struct pending_object {
        int index;
        const int* next;
        const int* end;
    };
    std::vector<pending_object> walk;
    const auto push = [&](int object) {
        const parsed_native_document::object_targets targets = loading_->targets_of(object);
        walk.push_back({object, targets.begin(), targets.end()});
    };
    push(index);
    while (!walk.empty()) {
        pending_object& top = walk.back();
        if (top.next != top.end) {
            const int target = *top.next++;
            if (object_states_[static_cast<std::size_t>(target)] == object_state::unread && begin_object(target))
                push(target);
            continue;
        }
        const int done = top.index;
        walk.pop_back();
        finish_object(done);
    }
    return loaded_objects_[i];
}

bool pelarn_file_handler::begin_object(int index)
{
    const auto i = static_cast<std::size_t>(index);
    const document_node element = loading_->object_at(index);
    // Classes this program does not know, abstract classes and classes that are no
    // document objects load nothing; references to them read as null.
    const std::string class_name = element.attribute(document_file::classname_attribute);
    const type_record* record = find_type(class_name);
    std::unique_ptr<object> created(record && record->factory ? record->factory() : nullptr);
    auto* data = dynamic_cast<document_data*>(created.get());
    if (!data) {
        // Named for the first few; the rest are counted at the end of the file.
        if (++unknown_objects_ <= listed_missing_references)
            warn(to_std_string(wxString::Format(record ? _("object \"%s\" of class \"%s\" is left out: the class makes "
                                                         "no document objects")
                                                       : _("object \"%s\" of class \"%s\" is left out: this program does "
                                                           "not know the class"),
                                                to_wx_string(
                                                    text_excerpt(element.attribute(document_file::id_attribute))),
                                                to_wx_string(text_excerpt(class_name)))));
        loaded_objects_[i] = nullptr;
        object_states_[i] = object_state::read;
        return false;
    }
    document::instance().add_data(data);
    created.release();
    loaded_objects_[i] = data;
    object_states_[i] = object_state::being_read;
    return true;
}

void pelarn_file_handler::finish_object(int index)
{
    const auto i = static_cast<std::size_t>(index);
    document_serializer serializer(loading_->object_at(index), this, false);
    document_data* data = loaded_objects_[i];
    read_naming_failures(serializer, [&] { data->serialize(serializer); });
    report_progress(100);
    ++count_;
    object_states_[i] = object_state::read;
}

void pelarn_file_handler::after_tree(std::function<void()> step)
{
    after_tree_.push_back(std::move(step));
}

void pelarn_file_handler::report_progress(int percent)
{
    if (total_ <= 0) return;
    const double p = std::clamp(percent, 0, 100) / 100.0;
    document::instance().set_io_progress(clamp_percent((count_ + p) * 100.0 / total_));
}

} // namespace pelarn
