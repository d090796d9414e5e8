#include "util/heap_policy.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include "util/huge_page_allocator.h"

namespace pelarn {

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

namespace {

#if defined(__GLIBC__)
// glibc's own padding of each growth of the heap.
constexpr int default_top_pad = 128 * 1024;

// Grows the heap's free top to about `bytes` in one step and advises the new stretch
// for huge pages before anything is written in it: the heap writes a block's header
// at each block's end, and a huge page that already holds one small page can no
// longer be filled as one (the pieces below lose one huge page per piece that way).
// True also when the top already holds `bytes`. False where it cannot (a top near
// the heap's largest block, a block served from free memory inside the heap): the
// pieces then do it.
bool grow_heap_top_advised(std::size_t bytes)
{
    const std::size_t top = mallinfo2().keepcost;
    if (top >= bytes) return true;
    // A block larger than the top makes the heap grow; the pad adds the rest.
    const std::size_t block = top + 4096;
    if (block > program_heap_limits.largest_heap_block) return false;
    const auto end_before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes - top)) != 1) return false;
    void* const p = std::malloc(block);
    mallopt(M_TOP_PAD, default_top_pad);
    if (!p) return false;
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    const auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // Only a block from the top reaches past the heap's old end. One from free memory
    // inside the heap grew nothing: the advice would fall on memory in use.
    const bool grown = to > end_before && from < end_before && from + block > end_before &&
                       to - from <= block + bytes + (std::size_t(1) << 20);
    if (grown) advise_huge_pages(p, static_cast<std::size_t>(to - from));
    std::free(p);
    return grown;
}
#endif

} // namespace

void prepare_heap_growth(std::size_t bytes)
{
    // Smaller than a huge page, no whole huge page would lie inside.
    constexpr std::size_t smallest = huge_page_allocator<char>::huge_page;
    // The stretch goes back to the heap at the end: past what the heap keeps free it
    // would hand it back to the system, readied for nothing.
    bytes = std::min(bytes, program_heap_limits.kept_free - program_heap_limits.largest_heap_block);
    if (bytes < smallest) return;
#if defined(__GLIBC__)
    if (grow_heap_top_advised(bytes)) return;
#endif
    // In pieces below the heap's largest block, so they come from the heap and not
    // straight from the system (which would take them back on free). Taken all
    // before any is freed, so they lie where the heap grows next, then freed from the
    // last: they merge into one free stretch that the next blocks are cut from.
    const std::size_t piece = program_heap_limits.largest_heap_block / 2;
    std::vector<void*> pieces;
    pieces.reserve(bytes / piece + 1);
    for (std::size_t taken = 0; taken < bytes; taken += piece) {
        const std::size_t size = std::min(piece, bytes - taken);
        void* p = std::malloc(size);
        if (!p) break;
        // Advice only: the pages stay unfilled until used.
        advise_huge_pages(p, size);
        pieces.push_back(p);
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) std::free(*it);
}

namespace {

// A release asked for by the end of some work, waiting for the program to go idle.
std::atomic<bool> release_requested{false};
// Live kept_memory_hold objects.
std::atomic<int> holds{0};

struct kept_memory_releasers {
    std::mutex lock;
    std::vector<void (*)()> releasers;
};

// Never destroyed: releasers register from static objects of other sources.
kept_memory_releasers& releasers()
{
    static kept_memory_releasers* const made = new kept_memory_releasers;
    return *made;
}

} // namespace

void register_kept_memory_releaser(void (*release)())
{
    kept_memory_releasers& r = releasers();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.releasers.push_back(release);
}

void release_kept_memory()
{
    // Whatever was requested runs now.
    release_requested.store(false);
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(program_heap_limits.kept_free));
#endif
    std::vector<void (*)()> all;
    {
        kept_memory_releasers& r = releasers();
        const std::lock_guard<std::mutex> hold(r.lock);
        all = r.releasers;
    }
    for (void (*release)() : all) release();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void request_kept_memory_release()
{
    release_requested.store(true);
#if defined(__GLIBC__)
    // Until the release, the heap keeps all it frees, however much: the end of the
    // work frees more than the heap keeps otherwise, and it would hand the excess to
    // the system at once, for the next work to take anew a page fault at a time.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
}

bool kept_memory_release_pending() { return release_requested.load(); }

bool run_pending_kept_memory_release()
{
    if (holds.load() > 0 || !release_requested.load()) return false;
    release_kept_memory();
    return true;
}

kept_memory_hold::kept_memory_hold() { holds.fetch_add(1); }

kept_memory_hold::~kept_memory_hold() { holds.fetch_sub(1); }

namespace {

// At load, before the program's first large block.
const bool heap_policy_applied = apply_heap_policy();

} // namespace

} // namespace pelarn
