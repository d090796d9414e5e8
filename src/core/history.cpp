/*
 * Keeps the undo steps in one list, where index_ marks the newest step still applied and -1 means
 * none; steps after it can be redone. A new record goes into the open group if there is one,
 * otherwise straight into the list, where it first drops the redo steps and then the oldest ones
 * beyond the capacity. An open group enters the list as one step when its outermost grouping ends,
 * or earlier when an undo, redo or jump seals it. While the history is suspended, as during its
 * own undo and redo, added records are deleted. The history owns the records it is given.
 */
#include "core/history.h"

#include <climits>
#include <stdexcept>

#include "core/document.h"
#include "core/group_memento.h"
#include "core/memento.h"
#include "core/pelarn_config.h"
#include "python/python_interpreter.h"
#include "util/error.h"

namespace pelarn {

PELARN_REGISTER_ABSTRACT_TYPE(history)

namespace {

// The largest capacity the settings file may ask for, as the options panel allows.
constexpr int max_stored_capacity = 1000000000;

// Resumes on every way out of an undo or redo, and never leaves the
// undoing_or_redoing flag standing after a record threw.
class undo_redo_guard {
public:
    undo_redo_guard(history& h, bool& flag) : history_(h), flag_(flag)
    {
        // The callers raise the flag only after this constructor: if suspend throws, no destructor
        // runs to lower it again.
        history_.suspend();
    }
    ~undo_redo_guard()
    {
        flag_ = false;
        history_.resume();
    }

private:
    history& history_;
    bool& flag_;
};

} // namespace

history& history::instance()
{
    static history h;
    // Runs on each call, but only once h is fully built.
    detail::link_document_and_history();
    return h;
}

history::history()
{
    // Groups a script leaves open are closed when its run ends.
    python_interpreter::instance().run_finished.connect([this](event_args) { end_all_groupings(); });
}

history::~history()
{
    for (memento* m : entries_) delete m;
    delete current_group_;
}

event_args history::args()
{
    // The sender is boxed as history*, so a listener has to cast it to exactly that type.
    return event_args(this);
}

// Takes ownership in each case but null. The record may already be deleted on return, by a
// suspended history or by a capacity of 0, so the caller must not use it afterwards.
void history::add(memento* m)
{
    if (!m) PELARN_THROW(std::invalid_argument, "null memento");
    if (suspend_count_ > 0) {
        delete m;
        return;
    }
    if (grouping_depth_ > 0)
        current_group_->add(m);
    else
        append(m);
    if (announce_record_) {
        // Lowered before firing, so a handler that adds a record itself does not set off the
        // signal again.
        announce_record_ = false;
        recorded(args());
    }
}

// Drops the redo steps first: with five entries and index_ 2, entries 3 and 4 are deleted and m
// becomes entry 3. When trim has to drop something, changed fires there as well as here.
void history::append(memento* m)
{
    for (std::size_t i = static_cast<std::size_t>(index_ + 1); i < entries_.size(); ++i) delete entries_[i];
    entries_.resize(static_cast<std::size_t>(index_ + 1));
    entries_.push_back(m);
    ++index_;
    trim();
    changed(args());
}

void history::append_closed_group(group_memento* group)
{
    // Its records were announced as they were kept: the step they make is no new change.
    closing_group_ = true;
    try {
        append(group);
    } catch (...) {
        closing_group_ = false;
        throw;
    }
    closing_group_ = false;
}

// Turns what the open group holds so far into a step of its own, while the grouping itself stays
// open under the same name and depth.
void history::seal_open_group()
{
    if (!current_group_ || current_group_->empty()) return;
    auto* const rest = new group_memento(current_group_->description());
    group_memento* const sealed = current_group_;
    // Swapped before the append, which fires changed: a record added by a handler must land in the
    // new group, not in one the list already owns.
    current_group_ = rest;
    append_closed_group(sealed);
}

void history::trim()
{
    const int excess = count() - capacity_;
    if (excess <= 0) return;
    // Only applied steps can be cut from the front. With capacity 3 and five entries, excess is 2:
    // index_ 4 becomes 2, but at index_ 0 entry 1 is still undone, so everything is cleared.
    if (index_ < excess - 1) {
        // Some of the entries to drop are still undone: the list cannot be cut in two.
        clear();
    } else {
        for (int i = 0; i < excess; ++i) delete entries_[static_cast<std::size_t>(i)];
        entries_.erase(entries_.begin(), entries_.begin() + excess);
        index_ -= excess;
    }
    changed(args());
}

// Groupings nest by count: only the outermost call creates a group, and the names of inner ones
// are not used.
void history::begin_grouping(const std::string& name)
{
    if (grouping_depth_ == INT_MAX) PELARN_THROW(std::overflow_error, "too many begin_grouping, call");
    if (grouping_depth_ == 0) current_group_ = new group_memento(name);
    ++grouping_depth_;
}

void history::end_grouping()
{
    if (grouping_depth_ == 0) PELARN_THROW(std::logic_error, "not grouping");
    if (--grouping_depth_ > 0) return;
    group_memento* group = current_group_;
    // Detached before the append, so a handler of changed finds no open group. A group that is
    // empty, or that ends while suspended, leaves no step.
    current_group_ = nullptr;
    if (group->empty() || suspend_count_ > 0) {
        delete group;
        return;
    }
    append_closed_group(group);
}

std::size_t history::grouped_count() const
{
    return current_group_ ? current_group_->size() : 0;
}

// Undoes the open group's records beyond the first count. Suspended meanwhile, or setters run by
// the undo would add records to the very group being shortened.
void history::undo_grouped_since(std::size_t count)
{
    if (!current_group_) PELARN_THROW(std::logic_error, "not grouping");
    undo_redo_guard guard(*this, undoing_or_redoing_);
    undoing_or_redoing_ = true;
    current_group_->undo_after(count);
}

void history::end_all_groupings()
{
    while (grouping_depth_ > 0) end_grouping();
}

void history::suspend()
{
    if (suspend_count_ == INT_MAX) PELARN_THROW(std::overflow_error, "too many suspend call");
    ++suspend_count_;
}

void history::resume()
{
    if (suspend_count_ == 0) PELARN_THROW(std::logic_error, "not suspended");
    --suspend_count_;
}

// Sealing first makes the open group's records the newest step, so they are what gets undone.
bool history::undo()
{
    seal_open_group();
    if (index_ < 0) return false;
    undo_redo_guard guard(*this, undoing_or_redoing_);
    undoing_or_redoing_ = true;
    // The index moves before the record runs: if the record throws, its step already counts as
    // undone.
    memento* entry = entries_[static_cast<std::size_t>(index_--)];
    entry->undo();
    // Lowered before the signal, but the guard still suspends the history, so changes made by
    // handlers are not recorded.
    undoing_or_redoing_ = false;
    undoen(args());
    return true;
}

// If the open group holds records, sealing it drops the redo steps, and the result is false.
bool history::redo()
{
    seal_open_group();
    if (index_ >= count() - 1) return false;
    undo_redo_guard guard(*this, undoing_or_redoing_);
    memento* entry = entries_[static_cast<std::size_t>(++index_)];
    undoing_or_redoing_ = true;
    entry->redo();
    undoing_or_redoing_ = false;
    redoen(args());
    return true;
}

// Steps one entry at a time until entry i is the newest applied; -1 undoes everything. With five
// entries, index_ 2 and records in an open group, a jump to 4 seals the group as entry 3 and ends
// there.
void history::set_index(int i)
{
    if (i < -1 || i >= count()) PELARN_THROW(std::out_of_range, "invalid history index");
    seal_open_group();
    while (i < index_) undo();
    // A sealed group dropped the redo branch: a step picked there is gone.
    while (index_ < i && redo()) {
    }
}

void history::clear()
{
    clear_records(false);
}

void history::clear_for_reset()
{
    clear_records(true);
}

// Suspended throughout, because destructors run here may cause changes that would otherwise be
// recorded.
void history::clear_records(bool open_group_too)
{
    const bool had_entries = !entries_.empty();
    suspend();
    try {
        // Deleting a record may delete document items; take them out of the list
        // first so a throwing destructor never leaves dangling entries behind.
        std::vector<memento*> doomed;
        doomed.swap(entries_);
        index_ = -1;
        // Only the records are taken: the group stays open and empty, so the matching end_grouping
        // still works.
        if (open_group_too && current_group_) current_group_->take_children(doomed);
        for (std::size_t i = 0; i < doomed.size(); ++i) {
            try {
                delete doomed[i];
            } catch (...) {
                // The list no longer holds these records, so they must be deleted here before the
                // exception leaves.
                for (std::size_t j = i + 1; j < doomed.size(); ++j) delete doomed[j];
                throw;
            }
        }
    } catch (...) {
        resume();
        throw;
    }
    resume();
    // Fired after resuming, and not for records that came from the open group alone.
    if (had_entries) changed(args());
}

void history::set_capacity(int n)
{
    if (n == capacity_) return;
    if (n < 0) PELARN_THROW(std::invalid_argument, "negative capacity");
    // Capacity 0 is allowed: each step is then dropped as soon as it is appended.
    capacity_ = n;
    trim();
}

void history::load_capacity()
{
    set_capacity(pelarn_config::instance().get_int("history_size", 30, 0, max_stored_capacity));
}

void history::save_capacity() const
{
    pelarn_config::instance().set_int("history_size", capacity_);
}

const memento* history::memento_at(int i) const
{
    if (i < 0 || i >= count()) PELARN_THROW(std::out_of_range, "invalid history index");
    return entries_[static_cast<std::size_t>(i)];
}

void history::on_document_reset(event_args)
{
    clear();
}

history_grouping_scope::history_grouping_scope(const std::string& name)
{
    history::instance().begin_grouping(name);
    // Read after the grouping began, so an inner scope starts at the outer one's count: with 3
    // records before it and 2 of its own, roll_back undoes just those 2.
    start_ = history::instance().grouped_count();
}

void history_grouping_scope::roll_back()
{
    history::instance().undo_grouped_since(start_);
}

history_grouping_scope::~history_grouping_scope()
{
    try {
        // Throws if the grouping was already closed, as end_all_groupings does, or if a handler of
        // changed throws.
        history::instance().end_grouping();
    } catch (...) {
        // A destructor must not throw; closing the group is all that matters here.
    }
}

history_suspend_scope::history_suspend_scope()
{
    // Suspensions are counted, so scopes may nest and recording restarts when the last one ends.
    history::instance().suspend();
}

history_suspend_scope::~history_suspend_scope()
{
    try {
        history::instance().resume();
    } catch (...) {
    }
}

} // namespace pelarn
