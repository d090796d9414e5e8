#include "core/document_item_list.h"

#include "core/document_data.h"

namespace pelarn {

namespace {

std::size_t lowest_bit(std::size_t i)
{
    return i & (~i + 1);
}

} // namespace

void document_item_list::reserve_more(std::size_t count)
{
    slots_.reserve(slots_.size() + count);
    sums_.reserve(sums_.size() + count);
}

void document_item_list::push_back(document_data* item)
{
    const std::size_t slot = slots_.size();
    item->list_slot_ = static_cast<std::uint32_t>(slot);
    slots_.push_back(item);
    // The new entry covers its own slot and the entries that end inside its range.
    const std::size_t i = slot + 1;
    std::uint32_t sum = 1;
    for (std::size_t j = i - 1; j > i - lowest_bit(i); j -= lowest_bit(j)) sum += sums_[j];
    sums_.push_back(sum);
    ++count_;
}

std::size_t document_item_list::index_of(const document_data* item) const
{
    std::size_t before = 0;
    for (std::size_t i = item->list_slot_; i > 0; i -= lowest_bit(i)) before += sums_[i];
    return before;
}

void document_item_list::erase(document_data* item)
{
    const std::size_t slot = item->list_slot_;
    slots_[slot] = nullptr;
    for (std::size_t i = slot + 1; i < sums_.size(); i += lowest_bit(i)) --sums_[i];
    --count_;
    // An entry covers only slots up to its own: empty slots at the end go with theirs.
    while (!slots_.empty() && !slots_.back()) {
        slots_.pop_back();
        sums_.pop_back();
    }
    if (slots_.size() > 2 * count_) pack();
}

std::vector<document_data*> document_item_list::items() const
{
    std::vector<document_data*> list;
    list.reserve(count_);
    for (document_data* item : slots_) {
        if (item) list.push_back(item);
    }
    return list;
}

std::vector<document_data*> document_item_list::take_all()
{
    std::vector<document_data*> list = items();
    slots_.clear();
    sums_.assign(1, 0);
    count_ = 0;
    return list;
}

void document_item_list::pack()
{
    slots_ = items();
    sums_.assign(slots_.size() + 1, 1);
    sums_[0] = 0;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) slots_[slot]->list_slot_ = static_cast<std::uint32_t>(slot);
    // Each entry hands its sum on to the one whose range directly holds its own.
    for (std::size_t i = 1; i < sums_.size(); ++i) {
        const std::size_t parent = i + lowest_bit(i);
        if (parent < sums_.size()) sums_[parent] += sums_[i];
    }
}

} // namespace pelarn
