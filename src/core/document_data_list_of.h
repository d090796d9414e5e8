// The document's lists of materials and texture sources: static objects that hold
// references to document items, record their additions and removals as undo
// steps, and drop an item when the document deletes it.
//
// The selection operations (copy, delete, move of the selected elements) are one
// history group each, named after the element class as "class pelarn::material"
// (and "class pelarn::material *" for the pointer type): the texts the lists have
// always shown, built from our own names so they read the same with every compiler.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/core/demangle.hpp>

#include "core/document.h"
#include "core/document_data.h"
#include "core/history.h"
#include "core/memento.h"
#include "core/observable_list.h"
#include "core/removal_listeners.h"
#include "core/static_object.h"
#include "io/document_serializer.h"

namespace pelarn {

template <class T>
class document_data_list_of;

// Undo record of one addition or removal; undo and redo are the same toggle.
template <class T>
class add_remove_memento : public memento {
public:
    add_remove_memento(document_data_list_of<T>* list, T* element, int index, bool in_list, bool is_add)
        : list_(list), element_(element), index_(index), in_list_(in_list), is_add_(is_add)
    {
    }

    void undo() override { toggle(); }
    void redo() override { toggle(); }

    std::string description() const override
    {
        return std::string(is_add_ ? "add an element to the list, id:" : "remove an  element from the list, id:") +
               std::to_string(element_->id()) + "  (" + boost::core::demangle(typeid(*element_).name()) + ")";
    }

private:
    void toggle()
    {
        if (in_list_)
            list_->erase(typename observable_list<T>::iterator(list_, index_));
        else
            list_->insert(typename observable_list<T>::iterator(list_, index_), element_);
        in_list_ = !in_list_;
    }

    document_data_list_of<T>* list_;
    T* element_;
    int index_;
    bool in_list_;
    bool is_add_;
};

// "class <qualified name>" of T, as the list groups name their element class.
template <class T>
std::string element_class_text()
{
    return "class " + boost::core::demangle(typeid(T).name());
}

// "class <qualified name> *", the element pointer type.
template <class T>
std::string element_pointer_text()
{
    return element_class_text<T>() + " *";
}

template <class T>
class document_data_list_of : public observable_list<T>, public static_object {
public:
    explicit document_data_list_of(std::string name)
        : name_(std::move(name))
    {
        document_listeners::connect();
        own_connection_ = this->collection_changed.connect(
            [this](const collection_changed_args<T*>& e) { on_list_changed(e); });
    }

    ~document_data_list_of() override
    {
        if (hears_removals_) document_listeners::remove(removal_key_);
        for (auto& c : element_connections_) c.second.disconnect();
    }

    std::string name() const override { return name_; }

    // The lists empty themselves when the document's items are cleared.
    void reset() override {}

    void serialize(document_serializer& s) override
    {
        if (s.is_serializing()) {
            auto writer = s.template write_reflist<T>("items");
            for (int i = 0; i < this->size(); ++i) writer.add(this->at(i));
        } else {
            auto reader = s.template read_reflist<T>("items");
            while (reader.has_more()) {
                T* element = reader.next();
                if (!element) continue;
                this->items().push_back(element);
                this->raise_added(this->size() - 1, this->size());
            }
        }
    }

    // Repeats every property event of every element it holds.
    property_signal element_property_changed;

    // The first element whose select flag is set, or null; `index` is written only
    // when one is found. The list keeps where it is as elements come and go and
    // their flags change, so the windows that follow it can ask at every change of
    // a list of thousands: only the part of the list not yet looked at since the
    // first selected element went is looked at.
    T* first_selected(int* index = nullptr) const
    {
        if (first_selected_ < 0) {
            for (; unscanned_from_ < this->size(); ++unscanned_from_) {
                if (!this->at(unscanned_from_)->select()) continue;
                first_selected_ = unscanned_from_;
                break;
            }
        }
        if (first_selected_ < 0) return nullptr;
        if (index) *index = first_selected_;
        return this->at(first_selected_);
    }

    // The selected elements in list order.
    std::vector<T*> selected() const
    {
        std::vector<T*> found;
        for (T* element : *this)
            if (element->select()) found.push_back(element);
        return found;
    }

    // Selects `element` first and then clears every other flag, so listeners never
    // see a moment with nothing selected. Selections are not recorded.
    void select_only(T* element)
    {
        if (element) element->set_select(true);
        for (int i = 0; i < this->size(); ++i)
            if (this->at(i) != element) this->at(i)->set_select(false);
    }

    // Clones every selected element into the document right after it, from the last
    // to the first; the clones stay selected and their originals are deselected. A
    // clone that fails passes on, the copies made so far staying as one step.
    void copy_selected()
    {
        const history_grouping_scope group("copy selected elements (" + element_class_text<T>() + ")");
        for (int i = this->size() - 1; i >= 0; --i) {
            T* element = this->at(i);
            if (!element->select()) continue;
            std::unique_ptr<T> clone(static_cast<T*>(element->clone()));
            document::instance().add_data(clone.get());
            T* added = clone.release();
            this->insert(typename observable_list<T>::iterator(this, i + 1), added);
            element->set_select(false);
        }
    }

    // Takes every selected element out of the list and out of the document (the
    // removal's undo record owns it from then on), from the last to the first.
    void delete_selected()
    {
        const history_grouping_scope group("delete selected elements (" + element_class_text<T>() + ")");
        for (int i = this->size() - 1; i >= 0; --i) {
            T* element = this->at(i);
            if (!element->select()) continue;
            this->erase(typename observable_list<T>::iterator(this, i));
            document::instance().remove_data(element);
        }
    }

    // Moves the selected elements, in their order, to stand from `index` on (an index
    // of the list before the move; size() means the end). Records each erase and
    // insert; the caller groups them. Nothing selected, or one element dropped on its
    // own place or the next, changes nothing.
    void move_selected(int index)
    {
        int first = -1;
        const std::vector<T*> moving = selected();
        if (moving.empty()) return;
        first_selected(&first);
        if (moving.size() == 1 && (index == first || index == first + 1)) return;
        if (index < 0) index = 0;
        if (index > this->size()) index = this->size();
        for (T* element : moving) {
            const int at = this->index_of(element);
            if (at < index) --index;
            this->erase(typename observable_list<T>::iterator(this, at));
        }
        for (T* element : moving) {
            this->insert(typename observable_list<T>::iterator(this, index), element);
            ++index;
        }
    }

private:
    void on_list_changed(const collection_changed_args<T*>& e)
    {
        for (const auto& change : e.changes()) {
            if (change.is_addition()) {
                note_added(change.item, change.new_index);
                element_slots& slots = element_connections_[change.item];
                slots.disconnect();
                T* element = change.item;
                // The kept first selection follows a flag ahead of every other listener
                // of the element, however long before the element came (back) into the
                // list they were connected, so each of them can ask after it.
                slots.note = element->property_changed.connect(
                    [this, element](const property_event_args& a) {
                        if (a.matches("select")) note_select_changed(element);
                    },
                    boost::signals2::at_front);
                slots.relay = element->property_changed.connect(
                    [this](property_event_args a) { element_property_changed(std::move(a)); });
                history::instance().add(new add_remove_memento<T>(this, change.item, change.new_index, true, true));
            } else {
                note_removed(change.old_index);
                const auto it = element_connections_.find(change.item);
                if (it != element_connections_.end()) {
                    it->second.disconnect();
                    element_connections_.erase(it);
                }
                history::instance().add(new add_remove_memento<T>(this, change.item, change.old_index, false, false));
            }
        }
        // Only a list that holds something hears the document's removals: every
        // material has a layer list, mostly empty, and each removal of thousands (the
        // undo of an import) would otherwise ask all of them.
        const bool holds_items = this->size() > 0;
        if (holds_items == hears_removals_) return;
        hears_removals_ = holds_items;
        if (holds_items)
            removal_key_ = document_listeners::add(this);
        else
            document_listeners::remove(removal_key_);
    }

    // The first selected element is kept in one of two states: its index, or none
    // among the elements before `unscanned_from_` (the rest not yet looked at). The
    // list's own listener of its changes is its first, and its note of an element's
    // flag runs ahead of the element's other listeners, so whoever hears a change
    // asks after these.
    void note_added(T* element, int index)
    {
        if (first_selected_ >= 0) {
            if (index <= first_selected_) first_selected_ = element->select() ? index : first_selected_ + 1;
        } else if (index < unscanned_from_) {
            if (element->select())
                first_selected_ = index;
            else
                ++unscanned_from_;
        }
    }

    void note_removed(int index)
    {
        if (first_selected_ >= 0) {
            if (index < first_selected_) {
                --first_selected_;
            } else if (index == first_selected_) {
                // Nothing before it is selected; what follows is looked at when asked.
                first_selected_ = -1;
                unscanned_from_ = index;
            }
        } else if (index < unscanned_from_) {
            --unscanned_from_;
        }
    }

    void note_select_changed(T* element)
    {
        if (!element->select()) {
            if (first_selected_ >= 0 && this->at(first_selected_) == element) {
                unscanned_from_ = first_selected_ + 1;
                first_selected_ = -1;
            }
            return;
        }
        // Selected: it comes first if it stands before the part already known to hold
        // no other selected element.
        const int known = first_selected_ >= 0 ? first_selected_ : unscanned_from_;
        for (int i = 0; i < known; ++i) {
            if (this->at(i) != element) continue;
            first_selected_ = i;
            return;
        }
    }

    void on_document_changed(const collection_changed_args<document_data*>& e)
    {
        // Most removals are of items this list does not hold (the undo of an import
        // takes each material out of the list before the document): a look-up of
        // each removed item among the elements, each held once, spares the walk below.
        const bool holds_a_removed_item = std::any_of(e.changes().begin(), e.changes().end(), [this](const auto& c) {
            auto* element = c.is_removal() ? dynamic_cast<T*>(c.item) : nullptr;
            return element && element_connections_.count(element) != 0;
        });
        if (!holds_a_removed_item) return;
        // Every list that holds items hears every removal from the document, and a
        // clear removes all its items at once: each list asks only
        // about its own elements, from the last to the first, so that no erase moves
        // an element still to be asked about.
        for (int i = this->size() - 1; i >= 0; --i) {
            if (i < this->size() && e.removes(this->at(i)))
                this->erase(typename observable_list<T>::iterator(this, i));
        }
    }

    using document_listeners = removal_listeners<document_data_list_of, &document_data_list_of::on_document_changed>;

    std::string name_;
    std::uint64_t removal_key_ = 0;
    bool hears_removals_ = false;
    // Where the first selected element stands, or -1 when none stands before
    // `unscanned_from_`; both are brought up to date by first_selected().
    mutable int first_selected_ = -1;
    mutable int unscanned_from_ = 0;
    // The two slots on each element: the note of its flag, first of all its
    // listeners, and the relay of its events, where it was connected.
    struct element_slots {
        boost::signals2::connection note;
        boost::signals2::connection relay;
        void disconnect()
        {
            note.disconnect();
            relay.disconnect();
        }
    };
    std::map<T*, element_slots> element_connections_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
