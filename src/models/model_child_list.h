// The children of one model, in order, with insertion and removal near either end in
// constant time. A plain vector moves every later child at each insertion or removal:
// deleting the first of 100,000 selected children one after the other, undoing that
// (each child put back at the front) and redoing it each moved the square of the
// count. Here an insertion or removal moves the children on its shorter side, and a
// child is found by searching from both ends at once.
//
// Layout: the children sit at the back of one vector, after a run of free slots at
// its front. An insertion in the front half takes a free slot there (growing the run
// to the children's count when it is used up, so each growth pays for as many
// insertions as it moved); a removal in the front half frees one. When the free run
// grows past twice the children they are packed to the front again, so the vector
// never holds more than about three times its children's slots. A growth or a
// packing moves every child once, and between two growths, or two packings, lie at
// least a third as many insertions or removals as the list holds: each insertion or
// removal costs a constant share of them.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace pelarn {

class model;

class model_child_list {
public:
    using const_iterator = std::vector<model*>::const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    std::size_t size() const { return slots_.size() - head_; }
    bool empty() const { return slots_.size() == head_; }
    model* operator[](std::size_t i) const { return slots_[head_ + i]; }
    model* front() const { return slots_[head_]; }
    model* back() const { return slots_.back(); }
    const_iterator begin() const { return slots_.begin() + static_cast<std::ptrdiff_t>(head_); }
    const_iterator end() const { return slots_.end(); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    std::vector<model*> to_vector() const { return std::vector<model*>(begin(), end()); }

    // The position of m, or -1; costs the distance from the nearer end.
    int index_of(const model* m) const
    {
        const std::size_t n = size();
        for (std::size_t k = 0; k < n - k; ++k) {
            if (slots_[head_ + k] == m) return static_cast<int>(k);
            if (slots_[slots_.size() - 1 - k] == m) return static_cast<int>(n - 1 - k);
        }
        return -1;
    }

    // Each returns how many children other than m it moved: the work, for tests to
    // bound.
    std::size_t insert(std::size_t index, model* m)
    {
        const std::size_t n = size();
        if (index >= n - index) {
            slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(head_ + index), m);
            return n - index;
        }
        std::size_t moved = 0;
        if (head_ == 0) {
            const std::size_t room = std::max<std::size_t>(n, 4);
            slots_.insert(slots_.begin(), room, nullptr);
            head_ = room;
            moved = n;
        }
        const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(head_);
        std::move(first, first + static_cast<std::ptrdiff_t>(index), first - 1);
        --head_;
        slots_[head_ + index] = m;
        return moved + index;
    }

    std::size_t erase(std::size_t index)
    {
        const std::size_t n = size();
        if (index >= n - 1 - index) {
            slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
            return n - 1 - index;
        }
        const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(head_);
        const auto at = first + static_cast<std::ptrdiff_t>(index);
        std::move_backward(first, at, at + 1);
        slots_[head_] = nullptr;
        ++head_;
        std::size_t moved = index;
        if (head_ > 2 * (n - 1) + 8) {
            slots_.erase(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_));
            moved += n - 1;
            head_ = 0;
        }
        return moved;
    }

    void clear()
    {
        slots_.clear();
        head_ = 0;
    }

private:
    std::vector<model*> slots_;
    // The free slots before the first child.
    std::size_t head_ = 0;
};

} // namespace pelarn
