#include "util/heap_policy.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace pelarn {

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
    keep_all_freed_heap_memory(false);
    std::vector<void (*)()> all;
    {
        kept_memory_releasers& r = releasers();
        const std::lock_guard<std::mutex> hold(r.lock);
        all = r.releasers;
    }
    for (void (*release)() : all) release();
    release_free_heap_memory();
}

void request_kept_memory_release()
{
    release_requested.store(true);
    // Until the release, the heap keeps all it frees, however much: the end of the
    // work frees more than the heap keeps otherwise, and it would hand the excess to
    // the system at once, for the next work to take anew a page fault at a time.
    keep_all_freed_heap_memory(true);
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

} // namespace pelarn
