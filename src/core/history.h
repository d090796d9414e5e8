// The one undo/redo list of the process.
//
// Every record writes into objects that exist in the state it was made in, and the
// list keeps its steps in the order those states followed each other. An open group
// is the step being made at the end of the done part of the list, so an undo or redo
// while it holds records first closes those records into a step of their own (the
// newest change, dropping the redo branch as any new step does) and leaves the group
// open, empty, for what follows: an undo then takes back the group's own changes
// first, and no record in the group can be left behind a step the list drops,
// together with the objects that step owns.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/event_args.h"
#include "core/object.h"

namespace pelarn {

class memento;
class group_memento;

class history : public object {
public:
    PELARN_DECLARE_TYPE();

    static history& instance();

    history(const history&) = delete;
    history& operator=(const history&) = delete;
    ~history() override;

    // Takes ownership: appends, adds to the open group, or deletes while suspended.
    void add(memento* m);

    void begin_grouping(const std::string& name);
    void end_grouping();
    // The records the open group holds so far; 0 when no group is open.
    std::size_t grouped_count() const;
    // Takes back what the open group recorded after its first `count` records and
    // forgets it, as if it had never happened: a step that failed half-way leaves
    // nothing, neither in the document nor in the history.
    void undo_grouped_since(std::size_t count);
    void end_all_groupings();

    void suspend();
    void resume();

    bool undo();
    bool redo();
    void set_index(int i);
    void clear();
    // clear(), and what the open group holds so far as well, while the group stays
    // open: for a document reset, which deletes the items every record points at. A
    // group that outlives the reset (one a script left open) then never holds a step
    // that would undo into deleted items.
    void clear_for_reset();

    int capacity() const { return capacity_; }
    void set_capacity(int n);
    void load_capacity();
    void save_capacity() const;

    int index() const { return index_; }
    int count() const { return static_cast<int>(entries_.size()); }
    const memento* memento_at(int i) const;

    bool is_grouping() const { return grouping_depth_ > 0; }
    bool is_suspended() const { return suspend_count_ > 0; }
    bool is_undoing_or_redoing() const { return undoing_or_redoing_; }
    // True while a closed group enters the list: its records were announced on
    // `recorded` as they were kept, so the `changed` it fires is no new change.
    bool is_closing_group() const { return closing_group_; }

    // The list of entries changed: a record appended, the oldest trimmed, a clear.
    event_signal changed;
    // Fired for the first record kept (in the list or in the open group) after
    // `announce_next_record`. The document asks for it whenever its modified flag is
    // cleared: a change held by a group that stays open is unsaved work all the same,
    // and an operation that records thousands of changes pays for one emission.
    event_signal recorded;
    void announce_next_record() { announce_record_ = true; }
    event_signal undoen;
    event_signal redoen;

    // Runs clear(); connected to the document's `initialized` and `loaded`.
    void on_document_reset(event_args);

private:
    history();
    void trim();
    // Appends a step after the index, dropping the redo branch, trims and fires `changed`.
    void append(memento* m);
    void append_closed_group(group_memento* group);
    // Closes what the open group holds so far into a step; the group stays open.
    void seal_open_group();
    void clear_records(bool open_group_too);
    event_args args();

    std::vector<memento*> entries_;
    int index_ = -1;
    int capacity_ = 30;
    group_memento* current_group_ = nullptr;
    int grouping_depth_ = 0;
    int suspend_count_ = 0;
    bool undoing_or_redoing_ = false;
    bool announce_record_ = false;
    bool closing_group_ = false;
};

// Opens a history group for its lifetime, closing it also while an exception
// unwinds; `roll_back` first takes back what was recorded in the scope.
class history_grouping_scope {
public:
    explicit history_grouping_scope(const std::string& name);
    ~history_grouping_scope();
    void roll_back();
    history_grouping_scope(const history_grouping_scope&) = delete;
    history_grouping_scope& operator=(const history_grouping_scope&) = delete;

private:
    // The records the group held when the scope opened (a scope may open inside an outer group).
    std::size_t start_ = 0;
};

// Suspends the history for its lifetime (view navigation, drags recorded at their end).
class history_suspend_scope {
public:
    history_suspend_scope();
    ~history_suspend_scope();
    history_suspend_scope(const history_suspend_scope&) = delete;
    history_suspend_scope& operator=(const history_suspend_scope&) = delete;
};

} // namespace pelarn
