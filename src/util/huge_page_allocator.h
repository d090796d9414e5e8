// An allocator for large arrays read at random, such as the ray-tracing tree's nodes:
// an array of 2 MiB or more is placed on 2 MiB boundaries and the kernel is asked to
// back it with huge pages, so a walk through tens of megabytes misses the address
// translation cache far less often. Smaller arrays come from the ordinary heap.
//
// Only a request (see system_memory.h).
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

#include "util/system_memory.h"

namespace pelarn {

template <class T>
class huge_page_allocator {
public:
    using value_type = T;
    static constexpr std::size_t huge_page = huge_page_bytes;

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
        void* p = huge_page_aligned_allocate(bytes, align);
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

// An allocator for large arrays that live only through one step of a larger piece of
// work (the renderer's normals of a mesh in world space): an array of 2 MiB or more is
// a mapping of its own, handed back to the system whole when freed. From the heap it
// would stay resident after the step, kept for reuse, and count again at the work's
// peak. Smaller arrays come from the heap.
template <class T>
class returned_allocator {
public:
    using value_type = T;
    static constexpr std::size_t huge_page = huge_page_allocator<char>::huge_page;

    returned_allocator() = default;
    template <class U>
    returned_allocator(const returned_allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - huge_page)
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void* p = mapped(bytes) ? map_huge_pages(rounded(bytes)) : std::malloc(bytes == 0 ? 1 : bytes);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (mapped(bytes))
            unmap_pages(p, rounded(bytes));
        else
            std::free(p);
    }

    template <class U>
    bool operator==(const returned_allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const returned_allocator<U>&) const noexcept
    {
        return false;
    }

private:
    static bool mapped(std::size_t bytes)
    {
#if defined(__linux__)
        return bytes >= huge_page;
#else
        (void)bytes;
        return false;
#endif
    }
    static std::size_t rounded(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }
};

} // namespace pelarn
