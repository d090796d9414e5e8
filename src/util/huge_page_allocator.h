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

namespace pelarn {

// `bytes` (0 allowed) aligned to `align`, a power of two; an alignment of 2 MiB also
// asks for huge pages. Null when memory is short. Freed with std::free.
void* huge_page_aligned_allocate(std::size_t bytes, std::size_t align);

// `bytes` (a whole number of huge pages) on a mapping of its own that starts on a huge
// page boundary and asks for huge pages: address space only until written, and given
// back to the system whole by unmap_huge_pages. Null where the system refuses the
// mapping (or has none to give). Whether the pages written are huge ones is the
// system's choice: /proc/self/smaps tells (AnonHugePages).
void* map_huge_pages(std::size_t bytes);
void unmap_huge_pages(void* start, std::size_t bytes) noexcept;

// Asks for huge pages on the whole 2 MiB pages that lie inside [begin, begin + bytes),
// for memory from elsewhere (an ordinary vector's block) that is about to be written
// for the first time: a block that is not aligned loses at most a huge page at each
// end to ordinary pages. Only advice, like the allocator's.
void advise_huge_pages(void* begin, std::size_t bytes);

// Hands the whole small pages inside [begin, begin + bytes) back to the system while
// the memory stays in use, for an array from `returned_allocator` whose front has been
// read for the last time: those pages then read as zero, and cost nothing until
// written again. Does nothing where the system offers no such release.
void drop_whole_pages(void* begin, std::size_t bytes);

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
            unmap_huge_pages(p, rounded(bytes));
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
