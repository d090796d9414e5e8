#include "util/heap_policy.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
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

void prepare_heap_growth(std::size_t bytes)
{
    // Smaller than a huge page, no whole huge page would lie inside.
    constexpr std::size_t smallest = huge_page_allocator<char>::huge_page;
    // The pieces go back to the heap together at the end: past what the heap keeps
    // free it would hand the whole stretch back to the system, readied for nothing.
    bytes = std::min(bytes, program_heap_limits.kept_free - program_heap_limits.largest_heap_block);
    if (bytes < smallest) return;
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

void request_kept_memory_release() { release_requested.store(true); }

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
