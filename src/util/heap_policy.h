// How the process's heap treats large blocks.
//
// glibc hands every block of 128 KiB or more to the system and takes it back on free,
// and gives back free memory at the top of its heap beyond 128 KiB; it raises the two
// limits as large blocks are freed, up to 32 MiB for a block and 64 MiB kept free.
// This program makes and drops arrays of a few megabytes again and again (a display
// mesh on every edit of a subdivided mesh, render buffers, the ray-tracing tree's
// working data), and memory new from the system costs a page fault per 4 KiB on first
// write: on a virtual machine about 10 us each, more than the work done in it. So
// blocks up to glibc's own ceiling of 32 MiB come from the heap from the start, and the
// heap keeps up to 256 MiB of freed memory, enough for the working arrays of a display
// mesh at level 3 to be reused by the next one. Larger blocks still go straight to the
// system and back on free, so a level-4 mesh's hundreds of megabytes are not held.
#pragma once
#include <cstddef>

namespace pelarn {

struct heap_limits {
    // Blocks up to this size come from the heap; larger ones straight from the system.
    std::size_t largest_heap_block;
    // Free memory at the top of the heap beyond this goes back to the system.
    std::size_t kept_free;
};

constexpr heap_limits program_heap_limits{std::size_t(32) << 20, std::size_t(256) << 20};

// Applies program_heap_limits; done once when the library is loaded. False where the
// C library has no such settings (the heap then keeps its own policy).
bool apply_heap_policy();

// Readies the heap for about `bytes` of blocks to come (a reader about to build a
// large tree or make a large document's objects): that much of the heap is asked
// for on huge pages, so filling it costs a fault per 2 MiB instead of one per 4 KiB.
// The memory is handed back to the heap at once, free: nothing is held, and what
// is never filled is never given by the system. Where huge pages are not offered it
// does nothing useful and no harm.
void prepare_heap_growth(std::size_t bytes);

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
