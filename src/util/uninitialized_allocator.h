// An allocator whose vectors grow without writing their new elements: resize(n) only
// makes room, and every element keeps whatever the memory held until the owner writes
// it. For working arrays of plain values that a pass fills whole before it reads them
// (the levels and sums of a subdivision): sizing a std::vector writes each element
// once more before the pass writes it, which for arrays of hundreds of megabytes costs
// a sweep of stores. Elements built with arguments (push_back, resize with a value)
// are built as usual.
//
// Only for trivially copyable, trivially destructible types, whose default values
// nothing may rely on.
#pragma once
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace pelarn {

template <class T>
class uninitialized_allocator : public std::allocator<T> {
public:
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "only plain values may be left unwritten");
    using value_type = T;
    template <class U>
    struct rebind {
        using other = uninitialized_allocator<U>;
    };

    uninitialized_allocator() = default;
    template <class U>
    uninitialized_allocator(const uninitialized_allocator<U>&) noexcept
    {
    }

    // Default construction writes nothing.
    template <class U>
    void construct(U*) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using uninitialized_vector = std::vector<T, uninitialized_allocator<T>>;

} // namespace pelarn
