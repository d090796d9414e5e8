#include "util/huge_page_allocator.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pelarn {

#if defined(__linux__)
namespace {

// Gives `advice` for the whole pages of `page` bytes that lie within the range; the
// pages the range only touches at its ends are shared with other data.
void advise_whole_pages(void* begin, std::size_t bytes, std::uintptr_t page, int advice)
{
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(begin) + bytes) / page * page;
    if (first < end) madvise(reinterpret_cast<void*>(first), end - first, advice);
}

} // namespace
#endif

void advise_huge_pages(void* begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where the kernel declines, the pages stay ordinary.
    advise_whole_pages(begin, bytes, huge_page_allocator<char>::huge_page, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void drop_whole_pages(void* begin, std::size_t bytes)
{
#if defined(__linux__)
    advise_whole_pages(begin, bytes, 4096, MADV_DONTNEED);
#else
    (void)begin;
    (void)bytes;
#endif
}

void* map_huge_pages(std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::size_t page = huge_page_allocator<char>::huge_page;
    // A huge page more, to start on a boundary; the ends beyond the pages are unmapped.
    void* mapped = ::mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* const base = static_cast<char*>(mapped);
    char* const start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + page - 1) / page * page);
    if (start != base) ::munmap(base, static_cast<std::size_t>(start - base));
    char* const tail = start + bytes;
    const std::size_t tail_bytes = static_cast<std::size_t>(base + bytes + page - tail);
    if (tail_bytes != 0) ::munmap(tail, tail_bytes);
    ::madvise(start, bytes, MADV_HUGEPAGE);
    return start;
#else
    (void)bytes;
    return nullptr;
#endif
}

void unmap_huge_pages(void* start, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (start) ::munmap(start, bytes);
#else
    (void)start;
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
