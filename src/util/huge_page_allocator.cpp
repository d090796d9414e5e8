#include "util/huge_page_allocator.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelarn {

void* huge_page_aligned_allocate(std::size_t bytes, std::size_t align)
{
    // aligned_alloc wants a size that is a multiple of the alignment, and not 0.
    const std::size_t rounded = bytes == 0 ? align : (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where the kernel declines, the pages stay ordinary.
    if (p && align == huge_page_allocator<char>::huge_page)
        madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

} // namespace pelarn
