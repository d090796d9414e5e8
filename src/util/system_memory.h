// Every request this program makes to the system about pages of memory, and every
// setting of the C library's heap, in one place. The rest of the program says what
// it wants of some memory ("these bytes are free", "this buffer is about to be
// filled at once", "this array is large and read at random"), never how.
//
// Why any of it: memory new from the system costs a page fault per page on its first
// write (10 to 25 us per 4 KiB page on the virtual machines this program runs on, more
// than the work done in the page), and memory given back must be taken anew at that
// price. The policy:
//
// - Huge pages (2 MiB) are asked for on large arrays about to be written for the
//   first time: the ray-tracing tree's nodes, a display mesh's records, the arrays
//   of a mesh read from a file, the trees of large XML files, the slot pools readied
//   for a document's objects, the interpreter's arenas. Filling such an array then
//   costs a fault per 2 MiB. Only advice: where the system declines (huge pages off,
//   or none free), the pages are ordinary and nothing else changes. Arrays smaller
//   than a huge page, and what a partly filled huge page would hold, stay on
//   ordinary pages, so a small document takes what it uses.
// - A buffer that many threads are about to fill at once is mapped in ahead, in one
//   call per piece, rather than a fault per page in every thread.
// - The heap: blocks up to 32 MiB come from the heap (glibc would hand those over
//   128 KiB to the system and take them back on free), and the heap keeps up to
//   256 MiB of freed memory, so the working arrays of one edit of a subdivided mesh
//   are reused by the next. Larger blocks go to the system and back at free. A
//   reader about to make many blocks readies the heap's growth on huge pages first.
// - Memory goes back to the system when the work that used it is over: after a
//   document closes, the heap keeps all it frees until the program next goes idle,
//   for a load that follows in the same command; at idle, all of it goes back (the
//   bookkeeping is in heap_policy.h). Memory known to be free while its block still
//   lives (the front of an array read for the last time, the read part of an XML
//   tree, the empty pages of a slot pool's block) goes back at once.
// - Only whole pages inside the bytes said to be free go back, counted in the
//   system's own page size (4 KiB here, 64 KiB on some arm64 and ppc64 kernels): the
//   system always gives back a whole page of its own, so a page shared with live
//   data would lose that data.
#pragma once
#include <cstddef>

namespace pelarn {

// The size of the system's pages. A test may set a multiple of it to count in
// instead, and 0 again afterwards for the system's, to see that only whole pages of
// that size go back (a slot pool's block counts in the size of its first hand-back).
std::size_t system_page_bytes();
void set_system_page_bytes(std::size_t bytes);

constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;

// These bytes are free while the block around them stays: their whole pages go back
// to the system and read as zeros afterwards, costing nothing until written again.
// Does nothing where the system offers no such release.
void release_free_bytes(void* begin, std::size_t bytes) noexcept;

// This buffer is about to be filled: its whole pages are mapped in now, as writing
// them would, without a fault each. Where the system cannot, the writes do it.
void map_in_for_filling(void* begin, std::size_t bytes) noexcept;

// This memory (from elsewhere, such as a vector's block) is large and about to be
// written for the first time: huge pages are asked for on the whole 2 MiB pages inside
// it; a block not on a boundary keeps ordinary pages at its ends.
void advise_huge_pages(void* begin, std::size_t bytes) noexcept;

// `bytes` (a whole number of huge pages) on a mapping of its own that starts on a huge
// page boundary and asks for huge pages: address space only until written, and given
// back to the system whole by unmap_pages. Null where the system refuses the mapping.
// Whether the pages written are huge ones is the system's choice: /proc/self/smaps
// tells (AnonHugePages).
void* map_huge_pages(std::size_t bytes) noexcept;
// `bytes` on a mapping of its own, on ordinary pages; null where the system refuses.
void* map_pages(std::size_t bytes) noexcept;
// Gives back a mapping of map_huge_pages or map_pages.
void unmap_pages(void* start, std::size_t bytes) noexcept;

// `bytes` (0 allowed) aligned to `align`, a power of two, from the heap; an alignment
// of a huge page also asks for huge pages. Null when memory is short. Freed with
// std::free.
void* huge_page_aligned_allocate(std::size_t bytes, std::size_t align) noexcept;

// A memory file of `bytes` (zeros), to hand to another process with its descriptor;
// -1 where memory is short. Sealable ones can be sealed (seal_memory_file).
int create_memory_file(std::size_t bytes, bool sealable) noexcept;
// The first `bytes` of file `file`, mapped shared: for writing (pages mapped in at once,
// for filling), or for reading (those the file has, mapped in at once). Null where
// they cannot be; given back by unmap_pages.
void* map_file(int file, std::size_t bytes, bool writable) noexcept;

// Seals a sealable memory file as it stands: from now on no process can write to it,
// grow or shrink it, through any descriptor or mapping, nor change its seals. False
// where it cannot be sealed so, as while a process maps it for writing: the system
// refuses the seal against writing then.
bool seal_memory_file(int file) noexcept;
// Whether `file` is a memory file sealed as seal_memory_file seals one: what it holds
// now it holds for good, whoever else has it.
bool memory_file_sealed(int file) noexcept;

// A block of `bytes` (more than 0) from the heap, freed with std::free, holding the
// bytes at `offset` of file `file`; null where memory is short or the file ends
// before. Its pages are mapped in at once (on huge pages where the system grants
// them) and filled by the system, without a fault a page.
void* read_file_block(int file, std::size_t offset, std::size_t bytes) noexcept;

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

// While `keep` is true the heap keeps all it frees, beyond kept_free too; false
// restores kept_free.
void keep_all_freed_heap_memory(bool keep);

// The heap's free memory goes back to the system now, all of it.
void release_free_heap_memory();

// Readies the heap for about `bytes` of blocks to come (a reader about to build a
// large tree or make a large document's objects): that much of the heap is asked
// for on huge pages, so filling it costs a fault per 2 MiB instead of one per 4 KiB.
// The memory is handed back to the heap at once, free: nothing is held, and what
// is never filled is never given by the system. Where huge pages are not offered it
// does nothing useful and no harm.
void prepare_heap_growth(std::size_t bytes);

} // namespace pelarn
