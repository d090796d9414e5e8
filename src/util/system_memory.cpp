#include "util/system_memory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pelarn {

namespace {

std::atomic<std::size_t> page_bytes_set{0};

std::uintptr_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

#if defined(__linux__)
// Gives `advice` for the whole pages of `page` bytes that lie within the range; the
// pages the range only touches at its ends hold other data.
void advise_whole_pages(void* begin, std::size_t bytes, std::uintptr_t page, int advice) noexcept
{
    const std::uintptr_t first = (address_of(begin) + page - 1) / page * page;
    const std::uintptr_t end = (address_of(begin) + bytes) / page * page;
    if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, advice);
}
#endif

} // namespace

std::size_t system_page_bytes()
{
    const std::size_t set = page_bytes_set.load(std::memory_order_relaxed);
    if (set != 0) return set;
#if defined(__linux__)
    static const auto bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
#else
    return 4096;
#endif
}

void set_system_page_bytes(std::size_t bytes) { page_bytes_set.store(bytes, std::memory_order_relaxed); }

void release_free_bytes(void* begin, std::size_t bytes) noexcept
{
#if defined(__linux__)
    advise_whole_pages(begin, bytes, system_page_bytes(), MADV_DONTNEED);
#else
    (void)begin;
    (void)bytes;
#endif
}

void map_in_for_filling(void* begin, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    advise_whole_pages(begin, bytes, system_page_bytes(), MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void advise_huge_pages(void* begin, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    advise_whole_pages(begin, bytes, huge_page_bytes, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void* map_pages(std::size_t bytes) noexcept
{
#if defined(__linux__)
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    (void)bytes;
    return nullptr;
#endif
}

void* map_huge_pages(std::size_t bytes) noexcept
{
#if defined(__linux__)
    constexpr std::size_t page = huge_page_bytes;
    // A huge page more, to start on a boundary; the ends beyond the pages are unmapped.
    char* const base = static_cast<char*>(map_pages(bytes + page));
    if (!base) return nullptr;
    char* const start = reinterpret_cast<char*>((address_of(base) + page - 1) / page * page);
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

void unmap_pages(void* start, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (start) ::munmap(start, bytes);
#else
    (void)start;
    (void)bytes;
#endif
}

void* huge_page_aligned_allocate(std::size_t bytes, std::size_t align) noexcept
{
    // aligned_alloc wants a size that is a multiple of the alignment, and not 0.
    const std::size_t rounded = bytes == 0 ? align : (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
    if (p && align == huge_page_bytes) advise_huge_pages(p, rounded);
    return p;
}

int create_memory_file(std::size_t bytes, bool sealable) noexcept
{
#if defined(__linux__)
    const int file = ::memfd_create("pelarn-memory", MFD_CLOEXEC | (sealable ? MFD_ALLOW_SEALING : 0u));
    if (file < 0) return -1;
    if (::ftruncate(file, static_cast<off_t>(bytes)) != 0) {
        ::close(file);
        return -1;
    }
    return file;
#else
    (void)bytes;
    (void)sealable;
    return -1;
#endif
}

void* map_file(int file, std::size_t bytes, bool writable) noexcept
{
#if defined(__linux__)
    void* pages = ::mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                         writable ? MAP_SHARED : MAP_SHARED | MAP_POPULATE, file, 0);
    if (pages == MAP_FAILED) return nullptr;
    if (writable) map_in_for_filling(pages, bytes);
    return pages;
#else
    (void)file;
    (void)bytes;
    (void)writable;
    return nullptr;
#endif
}

#if defined(__linux__)
namespace {

// Nothing can write, grow or shrink the file, and these seals stay.
constexpr int memory_file_seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

} // namespace
#endif

bool seal_memory_file(int file) noexcept
{
#if defined(__linux__)
    return ::fcntl(file, F_ADD_SEALS, memory_file_seals) == 0;
#else
    (void)file;
    return false;
#endif
}

bool memory_file_sealed(int file) noexcept
{
#if defined(__linux__)
    const int seals = ::fcntl(file, F_GET_SEALS);
    return seals >= 0 && (seals & memory_file_seals) == memory_file_seals;
#else
    (void)file;
    return false;
#endif
}

void* read_file_block(int file, std::size_t offset, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes == 0) return nullptr;
    char* const block = static_cast<char*>(std::malloc(bytes));
    if (!block) return nullptr;
    advise_huge_pages(block, bytes);
    map_in_for_filling(block, bytes);
    for (std::size_t done = 0; done < bytes;) {
        const ssize_t n = ::pread(file, block + done, bytes - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::free(block);
            return nullptr;
        }
        done += static_cast<std::size_t>(n);
    }
    return block;
#else
    (void)file;
    (void)offset;
    (void)bytes;
    return nullptr;
#endif
}

bool apply_heap_policy()
{
#if defined(__GLIBC__)
    // Setting either limit ends glibc's own raising of them, so both are set.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(program_heap_limits.largest_heap_block)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, static_cast<int>(program_heap_limits.kept_free)) == 1;
#else
    return false;
#endif
}

void keep_all_freed_heap_memory(bool keep)
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, keep ? std::numeric_limits<int>::max() : static_cast<int>(program_heap_limits.kept_free));
#else
    (void)keep;
#endif
}

void release_free_heap_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void prepare_heap_growth(std::size_t bytes)
{
    // The stretch goes back to the heap at the end: past what the heap keeps free it
    // would hand it back to the system, readied for nothing.
    bytes = std::min(bytes, program_heap_limits.kept_free - program_heap_limits.largest_heap_block);
    // Smaller than a huge page, no whole huge page would lie inside.
    if (bytes < huge_page_bytes) return;
    // In pieces below the heap's largest block, so they come from the heap and not
    // straight from the system (which would take them back on free). Taken all
    // before any is freed, so they lie where the heap grows next, then freed from the
    // last: they merge into one free stretch that the next blocks are cut from.
    const std::size_t piece = program_heap_limits.largest_heap_block - huge_page_bytes;
    std::vector<char*> pieces;
    pieces.reserve(bytes / piece + 1);
    for (std::size_t taken = 0; taken < bytes; taken += piece) {
        void* p = std::malloc(std::min(piece, bytes - taken));
        if (!p) break;
        pieces.push_back(static_cast<char*>(p));
    }
    // Advice only: the pages stay unfilled until used. Pieces that follow one another
    // (the heap's header of each lies between) are advised as one stretch, over
    // their seams too.
    const auto end_of = [&](std::size_t i) { return address_of(pieces[i]) + std::min(piece, bytes - i * piece); };
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t j = i;
        while (j + 1 < pieces.size() && address_of(pieces[j + 1]) > end_of(j) &&
               address_of(pieces[j + 1]) - end_of(j) <= 64)
            ++j;
        advise_huge_pages(pieces[i], static_cast<std::size_t>(end_of(j) - address_of(pieces[i])));
        i = j + 1;
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) std::free(*it);
}

namespace {

// At load, before the program's first large block.
const bool heap_policy_applied = apply_heap_policy();

} // namespace

} // namespace pelarn
