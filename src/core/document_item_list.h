// The document's items in the order they were added, with each item's position
// found and an item taken out in logarithmic time. A plain vector would search for
// the item and move every later one up at each removal: deleting a model with n
// descendants, and redoing that, would cost the square of n.
//
// Layout: the items sit in slots, in list order; a removal leaves its slot empty
// instead of moving the later items, and a Fenwick tree over the slots counts the
// filled ones, so an item's position is the count of filled slots before its own.
// Each item knows its slot (a field of document_data that only this list writes).
// Empty slots at the end are dropped at once; once they are more than the items,
// the slots are packed again, so the list never holds more than twice its items'
// slots and every removal costs a constant share of a packing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarn {

class document_data;

class document_item_list {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Room for `count` more items without growing again.
    void reserve_more(std::size_t count);

    // Appends `item`, which must be in no list.
    void push_back(document_data* item);
    // The position of `item`, which must be in this list.
    std::size_t index_of(const document_data* item) const;
    // Takes `item`, which must be in this list, out; the later items move up by one.
    void erase(document_data* item);

    // The items in list order.
    std::vector<document_data*> items() const;
    // Empties the list and returns its items in list order.
    std::vector<document_data*> take_all();

private:
    void pack();

    // The items, in order; null where an item was taken out.
    std::vector<document_data*> slots_;
    // Fenwick sums of filled slots: entry i (from 1) counts the filled slots among
    // the lowbit(i) slots that end with slot i - 1. Entry 0 is unused.
    std::vector<std::uint32_t> sums_{0};
    std::size_t count_ = 0;
};

} // namespace pelarn
