// The document's lists of materials and texture sources: static objects that hold
// references to document items, record their additions and removals as undo
// steps, and drop an item when the document deletes it.
#pragma once
#include <map>
#include <string>

#include <boost/core/demangle.hpp>

#include "core/document.h"
#include "core/document_data.h"
#include "core/history.h"
#include "core/memento.h"
#include "core/observable_list.h"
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

template <class T>
class document_data_list_of : public observable_list<T>, public static_object {
public:
    explicit document_data_list_of(std::string name) : name_(std::move(name))
    {
        document_connection_ = document::instance().data_list_changed.connect(
            [this](const collection_changed_args<document_data*>& e) { on_document_changed(e); });
        own_connection_ = this->collection_changed.connect(
            [this](const collection_changed_args<T*>& e) { on_list_changed(e); });
    }

    ~document_data_list_of() override
    {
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

private:
    void on_list_changed(const collection_changed_args<T*>& e)
    {
        for (const auto& change : e.changes()) {
            if (change.is_addition()) {
                auto& slot = element_connections_[change.item];
                slot.disconnect();
                slot = change.item->property_changed.connect(
                    [this](property_event_args a) { element_property_changed(std::move(a)); });
                history::instance().add(new add_remove_memento<T>(this, change.item, change.new_index, true, true));
            } else {
                const auto it = element_connections_.find(change.item);
                if (it != element_connections_.end()) {
                    it->second.disconnect();
                    element_connections_.erase(it);
                }
                history::instance().add(new add_remove_memento<T>(this, change.item, change.old_index, false, false));
            }
        }
    }

    void on_document_changed(const collection_changed_args<document_data*>& e)
    {
        for (const auto& change : e.changes()) {
            if (!change.is_removal()) continue;
            T* element = dynamic_cast<T*>(change.item);
            if (!element) continue;
            const int i = this->index_of(element);
            if (i >= 0) this->erase(typename observable_list<T>::iterator(this, i));
        }
    }

    std::string name_;
    std::map<T*, boost::signals2::connection> element_connections_;
    boost::signals2::scoped_connection document_connection_;
    boost::signals2::scoped_connection own_connection_;
};

} // namespace pelarn
