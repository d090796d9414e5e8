// An ordered list of item pointers that announces additions and removals.
#pragma once
#include <vector>

#include "core/event_args.h"

namespace pelarn {

// Keeps item pointers in order and raises `collection_changed` once the vector already holds the
// new state, so handlers that look at the list see the result of the change. A change carries the
// item, its new index and its old index, with -1 for the side that does not exist. The list itself
// deletes no item, neither on `erase` nor on destruction.
template <class T>
class observable_list {
public:
    using item_type = T*;
    using args_type = collection_changed_args<T*>;

    class iterator {
    public:
        iterator(const observable_list* list, int index) : list_(list), index_(index) {}
        T* operator*() const { return list_->at(index_); }
        iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator==(const iterator& o) const { return list_ == o.list_ && index_ == o.index_; }
        bool operator!=(const iterator& o) const { return !(*this == o); }
        int index() const { return index_; }

    private:
        // List and index rather than a vector iterator, so reallocation does not invalidate it;
        // after an insertion before it, it stands on a different item.
        const observable_list* list_;
        int index_;
    };

    observable_list() = default;
    observable_list(const observable_list&) = delete;
    observable_list& operator=(const observable_list&) = delete;
    virtual ~observable_list() = default;

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }
    int size() const { return static_cast<int>(items_.size()); }
    // A negative index becomes a huge unsigned one, so it too throws std::out_of_range.
    T* at(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    T* operator[](int i) const { return at(i); }
    int index_of(const T* item) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i] == item) return static_cast<int>(i);
        }
        return -1;
    }

    void push_back(T* item)
    {
        items_.push_back(item);
        raise_added(size() - 1, size());
    }

    iterator insert(iterator position, T* item)
    {
        const int i = position.index();
        items_.insert(items_.begin() + i, item);
        raise_added(i, i + 1);
        return iterator(this, i);
    }

    iterator erase(iterator position)
    {
        const int i = position.index();
        // Taken before the removal for the announcement; `at` also throws for `end()` before
        // anything changes.
        T* item = items_.at(static_cast<std::size_t>(i));
        items_.erase(items_.begin() + i);
        collection_changed(args_type(static_cast<const observable_list*>(this), {{item, -1, i}}));
        // Erasing index 1 of [a, b, c] announces {b, -1, 1} and returns index 1, now c; a loop
        // that erases must not advance as well.
        return iterator(this, i);
    }

    // Announces items the caller put into the vector itself, [first, last).
    void raise_added(int first, int last)
    {
        std::vector<collection_change<T*>> changes;
        for (int i = first; i < last; ++i) changes.push_back({at(i), i, -1});
        collection_changed(args_type(static_cast<const observable_list*>(this), std::move(changes)));
    }

    collection_signal<T*> collection_changed;

protected:
    // Changes made through this reference announce nothing; additions need `raise_added`
    // afterwards.
    std::vector<T*>& items() { return items_; }

private:
    std::vector<T*> items_;
};

} // namespace pelarn
