// An allocator for large arrays read at random, such as the ray-tracing tree's nodes:
// an array of 2 MiB or more is placed on 2 MiB boundaries and the kernel is asked to
// back it with huge pages, so a walk through tens of megabytes misses the address
// translation cache far less often. Smaller arrays come from the ordinary heap.
//
// Only a request: where transparent huge pages are off, or on a system without them,
// the memory is ordinary pages and nothing else changes.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelarn {

template <class T>
class huge_page_allocator {
public:
    using value_type = T;
    static constexpr std::size_t huge_page = std::size_t(2) << 20;

    huge_page_allocator() = default;
    template <class U>
    huge_page_allocator(const huge_page_allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        const std::size_t align = bytes >= huge_page                            ? huge_page
                                  : alignof(T) > alignof(std::max_align_t) ? alignof(T)
                                                                           : alignof(std::max_align_t);
        // aligned_alloc wants a size that is a multiple of the alignment, and not 0.
        const std::size_t rounded = bytes == 0 ? align : (bytes + align - 1) / align * align;
        void* p = std::aligned_alloc(align, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (p && align == huge_page)
            madvise(p, rounded, MADV_HUGEPAGE);
#endif
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(const huge_page_allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const huge_page_allocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace pelarn
