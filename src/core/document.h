// The one open document: its items, file handlers, file name, recent files,
// modified flag, file-operation progress and the signals that announce them.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/document_item_list.h"
#include "core/event_args.h"
#include "core/memento.h"
#include "core/object.h"

namespace pelarn {

class document_data;
class document_backup;
class file_handler;
class static_object;

namespace detail {
// Connects the document and the history to each other once per process; both
// accessors call it, whichever runs first.
void link_document_and_history();
} // namespace detail

class document : public object {
public:
    PELARN_DECLARE_TYPE();

    static document& instance();

    document(const document&) = delete;
    document& operator=(const document&) = delete;
    ~document() override;

    std::vector<document_data*> data_list() const { return data_.items(); }
    // `item` must be alive: the answer is a flag the item carries.
    bool contains(document_data* item) const;
    void add_data(document_data* item);
    // Room for `count` more items without growing the list again, for a reader that
    // knows how many it will add.
    void reserve_data(std::size_t count);
    void remove_data(document_data* item);
    // Removes and deletes every item, and drops the undo history with them; records
    // nothing and leaves the modified flag as it was.
    void clear_data();
    // True while `clear_data` runs: a save then fails (it would write a half-emptied
    // document).
    bool is_being_cleared() const { return clearing_depth_ > 0; }

    void add_file_handler(file_handler* handler);
    void remove_file_handler(file_handler* handler);
    const std::vector<file_handler*>& file_handlers() const { return handlers_; }
    file_handler* find_file_handler(const std::string& file_type, bool need_load, bool need_save) const;
    // The handler `load` and `import_other_file` use for a path: by its extension, the
    // native format for a path without one; null when none loads that type.
    file_handler* loading_handler_for(const std::string& path) const;

    void init();
    void load(const std::string& path);
    void save(const std::string& path);
    void import_other_file(const std::string& path);
    void save_native(const std::string& path, const std::vector<document_data*>& data,
                     const std::vector<static_object*>& statics);
    void load_file(const std::string& path, bool importing);

    const std::string& filename() const { return filename_; }
    const std::string& loading_filename() const { return loading_filename_; }
    int io_progress() const { return io_progress_; }
    void set_io_progress(int value);
    bool is_modified() const { return modified_; }
    void set_modified(bool modified);

    std::string folder() const;
    std::string loading_folder() const;
    std::string relative_path(const std::string& path) const;
    std::string absolute_path(const std::string& path) const;
    std::string relative_path_to_loading_file(const std::string& path) const;
    std::string absolute_path_from_loading_file(const std::string& path) const;

    int recent_file_count() const { return recent_file_count_; }
    void set_recent_file_count(int count);
    std::vector<std::string> recent_files() const { return {recent_.begin(), recent_.end()}; }
    void add_recent_file(const std::string& path, bool to_front);
    void load_recent_files();
    void save_recent_files() const;

    event_signal initializing;
    event_signal initialized;
    event_signal saved;
    event_signal loaded;
    collection_signal<document_data*> data_list_changing;
    collection_signal<document_data*> data_list_changed;
    property_signal data_property_changed;
    property_signal property_changed;

private:
    friend void detail::link_document_and_history();
    friend class document_backup;
    friend class item_property_signal;
    document();
    event_args args() { return event_args(this); }
    void on_data_list_changed(const collection_changed_args<document_data*>& e);
    void on_history_changed(event_args);
    void relay(property_event_args e);
    // Connects the relay of an item the document holds whose signal was just made.
    void relay_made_signal(document_data& item);
    void refuse_save_while_clearing() const;

    // Marks the document as being cleared and gives the modified flag back at the end.
    class clearing_scope {
    public:
        explicit clearing_scope(document& d);
        ~clearing_scope();
        clearing_scope(const clearing_scope&) = delete;
        clearing_scope& operator=(const clearing_scope&) = delete;

    private:
        document& document_;
        bool was_modified_;
    };

    document_item_list data_;
    std::vector<file_handler*> handlers_;
    std::string filename_;
    std::string loading_filename_;
    int io_progress_ = 100;
    bool modified_ = false;
    int clearing_depth_ = 0;
    int recent_file_count_ = 8;
    std::deque<std::string> recent_;
    // The relay slots of the items that hold one: those whose signal is made (see
    // item_property_signal). The others' events are relayed directly.
    std::map<document_data*, boost::signals2::connection> relays_;
};

// The undo record of adding or removing one item. While the item is out of the
// document, the record owns it.
class document_data_memento : public memento {
public:
    document_data_memento(document_data* data, bool added);
    ~document_data_memento() override;

    void undo() override { toggle(); }
    void redo() override { toggle(); }
    std::string description() const override;

private:
    void toggle();

    document_data* data_;
    bool in_document_;
    bool was_added_;
};

} // namespace pelarn
