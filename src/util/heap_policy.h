// What the process keeps of the memory that a piece of work freed, and when it goes
// back to the system (the policy itself, and why, is in system_memory.h).
#pragma once
#include <cstddef>

#include "util/system_memory.h"

namespace pelarn {

// Gives back to the system what the process keeps only for reuse: each registered
// releaser drops the storage a cache of its own keeps (such as what a dropped display
// mesh leaves for the next one), then the heap's free memory goes back, beyond the
// kept_free it otherwise holds. At once; the end of a piece of work asks for it
// with request_kept_memory_release instead.
void release_kept_memory();
// Adds a releaser for release_kept_memory; for the life of the process.
void register_kept_memory_releaser(void (*release)());

// The end of work whose memory is not about to be asked for again (a document
// closed, an editor quit) asks for the release; it runs when the program next goes
// idle (run_pending_kept_memory_release, called by the event loop's idle hook; a run
// without windows has no idle time and gives it all back as it exits). Not at once: what follows in the same
// command or script (File > Open closes and loads in one go, a script closes and
// imports) reuses the freed memory, where memory given back would cost a page fault
// per 4 KiB to take again, more than the work done in it. Until the release runs the
// heap keeps all it frees, beyond kept_free too. Asked for before the work's memory is
// freed. Any thread.
void request_kept_memory_release();
// True from a request until the release has run.
bool kept_memory_release_pending();
// Runs the requested release, unless none is pending or a kept_memory_hold lives;
// true when it ran. For the thread that closes documents.
bool run_pending_kept_memory_release();

// While one lives, a requested release waits: a load or import that runs the event
// loop for its progress must not see the memory it is about to reuse given back.
class kept_memory_hold {
public:
    kept_memory_hold();
    ~kept_memory_hold();
    kept_memory_hold(const kept_memory_hold&) = delete;
    kept_memory_hold& operator=(const kept_memory_hold&) = delete;
};

} // namespace pelarn
