#include "util/huge_page_allocator.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelarn {

void advise_huge_pages(void* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t page = huge_page_allocator<char>::huge_page;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
    // Only advice: where the kernel declines, the pages stay ordinary.
    if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void* huge_page_aligned_allocate(std::size_t bytes, std::size_t align)
{
    // aligned_alloc wants a size that is a multiple of the alignment, and not 0.
    const std::size_t rounded = bytes == 0 ? align : (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
    if (p && align == huge_page_allocator<char>::huge_page)
        advise_huge_pages(p, rounded);
    return p;
}

} // namespace pelarn
