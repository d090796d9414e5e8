#include "core/document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <stdexcept>

#include <boost/core/demangle.hpp>
#include <wx/filename.h>
#include <wx/intl.h>

#include "core/document_data.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "core/static_object_registry.h"
#include "io/file_handler.h"
#include "util/error.h"
#include "util/heap_policy.h"
#include "util/warnings.h"
#include "util/string_functions.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(document)

namespace {

const char* const native_file_type = "pelarn";
constexpr int max_recent_file_count = 32;

std::string file_type_of(const std::string& path)
{
    const std::string ext = extension_of(path);
    return ext.empty() ? native_file_type : ext;
}

// Set while the document writes or reads back the copy it keeps during a load: the
// copy is no file operation of the user's and shows no progress (one open, one
// progress run).
bool progress_muted = false;

class progress_mute {
public:
    progress_mute() { progress_muted = true; }
    ~progress_mute() { progress_muted = false; }
    progress_mute(const progress_mute&) = delete;
    progress_mute& operator=(const progress_mute&) = delete;
};

// Sets the progress back to 100 on every way out of a file operation.
class progress_scope {
public:
    explicit progress_scope(document& d) : document_(d) { document_.set_io_progress(0); }
    ~progress_scope()
    {
        try {
            document_.set_io_progress(100);
        } catch (...) {
        }
    }

private:
    document& document_;
};

} // namespace

// A copy of the open document in a temporary native file, taken before a load
// replaces it and put back when the load fails half-way. An empty document needs
// no copy: a failed load leaves an empty one anyway.
class document_backup {
public:
    explicit document_backup(document& d)
        : document_(d), filename_(d.filename()), loading_filename_(d.loading_filename()), modified_(d.is_modified())
    {
        if (d.data_list().empty()) return;
        if (!dynamic_cast<object_list_writer*>(d.find_file_handler(native_file_type, true, true))) return;
        // A folder of its own: objects may write files beside the copy.
        char pattern[] = "/tmp/pelarn-backup-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder_ = pattern;
        path_ = folder_ + "/backup." + native_file_type;
        // Written as if it were the document's own file, so whatever objects keep
        // beside the document (the rendered image) goes beside the copy instead of
        // over the open document's files, and relative paths resolve from the copy.
        d.filename_ = path_;
        try {
            const progress_mute mute;
            d.save_native(path_, d.data_list(), static_object_registry::instance().static_objects());
        } catch (const std::exception&) {
            path_.clear();
        }
        d.filename_ = filename_;
    }
    ~document_backup()
    {
        if (!folder_.empty()) remove_files();
    }
    document_backup(const document_backup&) = delete;
    document_backup& operator=(const document_backup&) = delete;

    // Leaves the document as it was before the load, less its undo history.
    void restore()
    {
        try {
            document_.init();
            if (!path_.empty()) {
                const progress_mute mute;
                document_.load_file(path_, false);
                history::instance().clear();
            }
        } catch (const std::exception&) {
            document_.init();
        }
        document_.filename_ = filename_;
        document_.loading_filename_ = loading_filename_;
        document_.set_modified(modified_);
    }

private:
    void remove_files() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    document& document_;
    std::string filename_;
    std::string loading_filename_;
    bool modified_;
    std::string folder_;
    std::string path_;
};

namespace {

std::string folder_of(const std::string& path)
{
    if (path.empty()) return std::string();
    return to_std_string(wxFileName(to_wx_string(path)).GetPath(wxPATH_GET_VOLUME));
}

std::string make_relative(const std::string& path, const std::string& folder)
{
    wxFileName name(to_wx_string(path));
    if (!name.MakeRelativeTo(to_wx_string(folder))) PELARN_THROW(std::runtime_error, "failed");
    return to_std_string(name.GetFullPath());
}

std::string make_absolute(const std::string& path, const std::string& folder)
{
    wxFileName name(to_wx_string(path));
    if (!name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, to_wx_string(folder)))
        PELARN_THROW(std::runtime_error, "failed");
    return to_std_string(name.GetFullPath());
}

} // namespace

namespace detail {

void link_document_and_history()
{
    static bool linked = false;
    if (linked) return;
    linked = true;
    document& d = document::instance();
    history& h = history::instance();
    // The relay bookkeeping must be the first listener of data_list_changed, so
    // every later listener already sees the relay in place.
    d.data_list_changed.connect([&d](const collection_changed_args<document_data*>& e) { d.on_data_list_changed(e); });
    // A closed group entering the list is no change: its records marked the
    // document as they were kept, and a save since then holds them.
    h.changed.connect([&d, &h](event_args e) {
        if (!h.is_closing_group()) d.on_history_changed(e);
    });
    // A change recorded into an open group is a change as well, however long the
    // group stays open (one a script leaves open lasts until the next panel run).
    h.recorded.connect([&d](event_args e) { d.on_history_changed(e); });
    h.announce_next_record();
    // Undo and redo change the document as much as an edit does: a saved document
    // that is then undone must ask before it is closed.
    h.undoen.connect([&d](event_args e) { d.on_history_changed(e); });
    h.redoen.connect([&d](event_args e) { d.on_history_changed(e); });
    d.initialized.connect([&h](event_args e) { h.on_document_reset(e); });
    d.loaded.connect([&h](event_args e) { h.on_document_reset(e); });
}

} // namespace detail

document& document::instance()
{
    static document d;
    detail::link_document_and_history();
    return d;
}

document::document() = default;

document::~document()
{
    for (auto& relay : relays_) relay.second.disconnect();
    for (document_data* item : data_.items()) item->relayed_by_document_ = false;
    for (file_handler* h : handlers_) delete h;
}

bool document::contains(document_data* item) const
{
    // Every undoable setter asks: a flag on the item, not a search.
    return item && item->held_by_document_;
}

void document::reserve_data(std::size_t count)
{
    data_.reserve_more(count);
}

void document::add_data(document_data* item)
{
    if (!item) PELARN_THROW(std::invalid_argument, "null data");
    if (contains(item)) PELARN_THROW(std::invalid_argument, "already added data");
    const collection_changed_args<document_data*> e(this, {{item, static_cast<int>(data_.size()), -1}});
    // An emission with no slots still locks and copies the slot list: an open adds
    // items by the hundred thousand, mostly with nobody listening here.
    if (!data_list_changing.empty()) data_list_changing(e);
    data_.push_back(item);
    item->held_by_document_ = true;
    if (!history::instance().is_suspended()) history::instance().add(new document_data_memento(item, true));
    data_list_changed(e);
}

void document::remove_data(document_data* item)
{
    if (!item) PELARN_THROW(std::invalid_argument, "null data");
    if (!contains(item)) PELARN_THROW(std::invalid_argument, "not added data");
    const collection_changed_args<document_data*> e(this, {{item, -1, static_cast<int>(data_.index_of(item))}});
    if (!data_list_changing.empty()) data_list_changing(e);
    data_.erase(item);
    item->held_by_document_ = false;
    data_list_changed(e);
    if (!history::instance().is_suspended()) history::instance().add(new document_data_memento(item, false));
}

void document::clear_data()
{
    // Emptying the document is no edit of it: what the listeners undo on the way
    // (the model tree unlinks each model) records nothing, and the modified flag is
    // left as it was. Otherwise a clear for closing would mark the document
    // modified, and a later save question would write the emptied document over
    // the user's file.
    const clearing_scope clearing(*this);
    const history_suspend_scope no_undo;
    std::vector<collection_change<document_data*>> changes;
    changes.reserve(data_.size());
    for (document_data* item : data_.items()) changes.push_back({item, -1, 0});
    const collection_changed_args<document_data*> e(this, std::move(changes));
    data_list_changing(e);
    const std::vector<document_data*> doomed = data_.take_all();
    for (document_data* item : doomed) item->held_by_document_ = false;
    data_list_changed(e);
    // The undo records point at the items about to go: an undo after the clear
    // would reach freed memory. They go first, while the items are still alive, and
    // so do those of a group left open.
    history::instance().clear_for_reset();
    for (document_data* item : doomed) delete item;
}

document::clearing_scope::clearing_scope(document& d) : document_(d), was_modified_(d.modified_)
{
    ++document_.clearing_depth_;
}

document::clearing_scope::~clearing_scope()
{
    --document_.clearing_depth_;
    document_.set_modified(was_modified_);
}

void document::refuse_save_while_clearing() const
{
    if (is_being_cleared()) PELARN_THROW(std::logic_error, "the document is being cleared: nothing is saved");
}

void document::on_data_list_changed(const collection_changed_args<document_data*>& e)
{
    for (const auto& change : e.changes()) {
        if (change.is_addition()) {
            change.item->relayed_by_document_ = true;
            if (change.item->property_changed.is_made()) relay_made_signal(*change.item);
        } else {
            change.item->relayed_by_document_ = false;
            const auto it = relays_.find(change.item);
            if (it == relays_.end()) continue;
            it->second.disconnect();
            relays_.erase(it);
        }
    }
}

void document::relay_made_signal(document_data& item)
{
    auto& slot = relays_[&item];
    slot.disconnect();
    slot = item.property_changed.connect([this](property_event_args a) { relay(std::move(a)); });
}

void document::relay(property_event_args e)
{
    data_property_changed(std::move(e));
}

void document::on_history_changed(event_args)
{
    modified_ = true;
}

void document::set_modified(bool modified)
{
    modified_ = modified;
    // The first record from now on makes the document modified again.
    if (!modified) history::instance().announce_next_record();
}

void document::add_file_handler(file_handler* handler)
{
    if (!handler) PELARN_THROW(std::invalid_argument, "null handler");
    if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end())
        PELARN_THROW(std::invalid_argument, "already added");
    handlers_.push_back(handler);
}

void document::remove_file_handler(file_handler* handler)
{
    const auto it = std::find(handlers_.begin(), handlers_.end(), handler);
    if (it == handlers_.end()) PELARN_THROW(std::invalid_argument, "not added");
    handlers_.erase(it);
}

file_handler* document::find_file_handler(const std::string& file_type, bool need_load, bool need_save) const
{
    std::string lowered = file_type;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A copy: a handler written in a script runs code while it answers.
    const std::vector<file_handler*> handlers = handlers_;
    for (file_handler* h : handlers) {
        if (h->file_type() != lowered) continue;
        if (need_load && !h->load_supported()) continue;
        if (need_save && !h->save_supported()) continue;
        return h;
    }
    return nullptr;
}

file_handler* document::loading_handler_for(const std::string& path) const
{
    return find_file_handler(file_type_of(path), true, false);
}

void document::init()
{
    // What the closed document's objects free goes back to the system when the
    // program goes idle; a load or import that follows first reuses it.
    request_kept_memory_release();
    {
        // Starting afresh is no edit either: what the listeners of `initializing`
        // reset (the static objects, the model tree) records nothing and marks
        // nothing, as the clear itself.
        const clearing_scope clearing(*this);
        const history_suspend_scope no_undo;
        initializing(args());
        clear_data();
    }
    filename_.clear();
    initialized(args());
    set_modified(false);
}

void document::load_file(const std::string& path, bool importing)
{
    file_handler* handler = loading_handler_for(path);
    if (!handler) PELARN_THROW(std::invalid_argument, "not supported file type");
    const std::string absolute = pelarn::absolute_path(path);
    loading_filename_ = absolute;
    handler->load(absolute, importing);
}

void document::load(const std::string& path)
{
    const std::string absolute = pelarn::absolute_path(path);
    file_handler* handler = loading_handler_for(absolute);
    if (!handler) PELARN_THROW(std::invalid_argument, "not supported file type");
    // A file that cannot be read, parsed or checked fails here, before the open
    // document is touched.
    handler->prepare_load(absolute);

    // The closed document's memory is for the one read next, not given back meanwhile.
    const kept_memory_hold reuse;
    // An object can still refuse its content while it reads itself; keep a copy of
    // the open document to put back then.
    document_backup backup(*this);
    try {
        init();
        {
            progress_scope progress(*this);
            // An open starts a new history (loaded clears it): undo steps recorded
            // while the objects read themselves would only be made to be dropped.
            history_suspend_scope no_undo;
            load_file(absolute, false);
        }
        filename_ = extension_of(absolute) == native_file_type ? absolute : std::string();
        add_recent_file(absolute, true);
        loaded(args());
        set_modified(false);
    } catch (const std::exception&) {
        set_io_progress(100);
        backup.restore();
        throw;
    }
}

void document::save(const std::string& path)
{
    refuse_save_while_clearing();
    file_handler* handler = find_file_handler(file_type_of(path), false, true);
    if (!handler) PELARN_THROW(std::invalid_argument, "not supported file type");
    const std::string absolute = pelarn::absolute_path(path);
    const std::string old_filename = filename_;
    // Path conversions during writing work relative to the new file.
    filename_ = absolute;
    try {
        progress_scope progress(*this);
        handler->save(absolute);
    } catch (const std::exception&) {
        filename_ = old_filename;
        throw;
    }
    add_recent_file(absolute, true);
    const std::string left_out = handler->content_left_out();
    if (!handler->holds_whole_document() || !left_out.empty()) {
        // An exchange file holds only part of the scene: the work is not saved
        // until a native file holds it, so the next save (or the question at
        // closing) goes to the native file, never again to the exchange file.
        filename_ = old_filename;
        saved(args());
        // Told only when this document loses something by it.
        if (!left_out.empty())
            warn(to_std_string(wxString::Format(_("\"%s\" holds the models only; its format leaves out %s: the "
                                                  "document stays unsaved until it is saved as a pelarn file"),
                                                to_wx_string(absolute), to_wx_string(left_out))));
        return;
    }
    saved(args());
    set_modified(false);
}

void document::import_other_file(const std::string& path)
{
    history_grouping_scope group("Import another file");
    // A document closed before reuses its memory for the import.
    const kept_memory_hold reuse;
    progress_scope progress(*this);
    try {
        load_file(path, true);
    } catch (const std::exception&) {
        // A refused import changes nothing: what was read before the failure goes.
        try {
            group.roll_back();
        } catch (const std::exception& e) {
            warn(to_std_string(wxString::Format(_("what the refused import read could not all be taken back: %s"),
                                                to_wx_string(message_of_error_text(e.what())))));
        }
        throw;
    }
}

void document::save_native(const std::string& path, const std::vector<document_data*>& data,
                           const std::vector<static_object*>& statics)
{
    refuse_save_while_clearing();
    auto* writer = dynamic_cast<object_list_writer*>(find_file_handler(native_file_type, true, true));
    if (!writer) PELARN_THROW(std::runtime_error, "pelarn file handler not found!");
    progress_scope progress(*this);
    writer->save_objects(pelarn::absolute_path(path), data, statics);
}

void document::set_io_progress(int value)
{
    if (value == io_progress_ || progress_muted) return;
    const int old = io_progress_;
    io_progress_ = value;
    property_changed(property_event_args(this, "io_progress", old, value));
}

std::string document::folder() const
{
    return folder_of(filename_);
}

std::string document::loading_folder() const
{
    return folder_of(loading_filename_);
}

std::string document::relative_path(const std::string& path) const
{
    return make_relative(path, folder());
}

std::string document::absolute_path(const std::string& path) const
{
    return make_absolute(path, folder());
}

std::string document::relative_path_to_loading_file(const std::string& path) const
{
    return make_relative(path, loading_folder());
}

std::string document::absolute_path_from_loading_file(const std::string& path) const
{
    return make_absolute(path, loading_folder());
}

void document::set_recent_file_count(int count)
{
    if (count == recent_file_count_) return;
    if (count < 0 || count > max_recent_file_count) PELARN_THROW(std::invalid_argument, "invalid recent file count");
    const int old = recent_file_count_;
    recent_file_count_ = count;
    while (static_cast<int>(recent_.size()) > count) recent_.pop_back();
    property_changed(property_event_args(this, "recent_file_count", old, count));
}

void document::add_recent_file(const std::string& path, bool to_front)
{
    recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
    if (to_front)
        recent_.push_front(path);
    else
        recent_.push_back(path);
    while (static_cast<int>(recent_.size()) > recent_file_count_) recent_.pop_back();
}

void document::load_recent_files()
{
    pelarn_config& config = pelarn_config::instance();
    set_recent_file_count(config.get_int("recent_file_count", 8, 0, max_recent_file_count));
    // The slots past a shorter list keep what earlier runs stored there, so a file
    // can come back from two slots: the first, most recent, is the one kept, as
    // add_recent_file keeps each file once.
    for (int i = 0; i < recent_file_count_; ++i) {
        const std::string path = config.get_string("recent_file_" + std::to_string(i), "");
        if (!path.empty() && std::find(recent_.begin(), recent_.end(), path) == recent_.end())
            add_recent_file(path, false);
    }
}

void document::save_recent_files() const
{
    pelarn_config& config = pelarn_config::instance();
    config.set_int("recent_file_count", recent_file_count_);
    for (std::size_t i = 0; i < recent_.size(); ++i) {
        // A file name the settings file cannot carry (a control character in it)
        // is left out of the list alone. Its slot is emptied all the same: what an
        // earlier run stored there would come back at the next start.
        const bool storable = pelarn_config::can_hold(recent_[i]);
        config.set_string("recent_file_" + std::to_string(i), storable ? recent_[i] : std::string());
    }
    // The slots past the list are left as earlier runs wrote them: a run with a
    // smaller count keeps the longer list of another for when the count grows again.
    // The list is read back with each file once.
}

document_data_memento::document_data_memento(document_data* data, bool added)
    : data_(data), in_document_(added), was_added_(added)
{
}

document_data_memento::~document_data_memento()
{
    if (!in_document_) delete data_;
}

void document_data_memento::toggle()
{
    if (in_document_)
        document::instance().remove_data(data_);
    else
        document::instance().add_data(data_);
    in_document_ = !in_document_;
}

std::string document_data_memento::description() const
{
    return std::string(was_added_ ? "Add data object " : "Remove data object ") + "id:" + std::to_string(data_->id()) +
           " (" + boost::core::demangle(typeid(*data_).name()) + ")";
}

} // namespace pelarn
