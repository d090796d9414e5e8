/*
 * Serves the interpreter's arena requests from huge-page blocks, tracking each block's arenas in a
 * bit mask. allocate takes the lowest free arena of an open block of that arena size, or maps a
 * new block; release finds the block from the address and unmaps it with its last arena. One mutex
 * guards blocks_ and open_, which must agree: a block is listed in open_ exactly while it has a
 * free arena.
 */
#include "python/huge_page_arenas.h"

#include <Python.h>

#include <algorithm>

#include "util/system_memory.h"

namespace pelarn::py {

namespace {

constexpr std::size_t huge_page = huge_page_bytes;

} // namespace

std::size_t huge_page_arenas::arenas_per_block(std::size_t bytes)
{
    // With 2 MiB blocks, 1 MiB arenas give 2 and 256 KiB arenas 8; 768 KiB does not divide the
    // block and gives 0. Zero is tested first, as it would be a division by zero.
    if (bytes == 0 || bytes > huge_page || huge_page % bytes != 0) return 0;
    const std::size_t count = huge_page / bytes;
    // Arenas of 16 KiB would need 128 bits, so they get 0 and become ordinary mappings.
    return count <= 64 ? count : 0;  // one bit each in `used`
}

void* huge_page_arenas::allocate(std::size_t bytes) noexcept
{
    const std::size_t per_block = arenas_per_block(bytes);
    if (per_block == 0) return map_pages(bytes);
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. Two arenas give the
    // mask 3.
    const std::uint64_t all = per_block == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << per_block) - 1;
    const std::lock_guard<std::mutex> hold(lock_);
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        block& b = blocks_.find(*it)->second;
        if (b.arena_bytes != bytes) continue;
        // The search ends because a block in open_ has at least one clear bit.
        std::size_t k = 0;
        while (b.used & (std::uint64_t(1) << k)) ++k;
        b.used |= std::uint64_t(1) << k;
        // Copied out first, since erasing from open_ invalidates `it`.
        const std::uintptr_t start = *it;
        if (b.used == all) open_.erase(it);
        return reinterpret_cast<void*>(start + k * bytes);
    }
    void* mapped = map_huge_pages(huge_page);
    if (!mapped) return map_pages(bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    try {
        blocks_.emplace(start, block{bytes, 1});
        // Room for every block in open_, so that release never has to grow it.
        open_.reserve(blocks_.size());
        // A block of one arena is full from the start and is never listed.
        if (per_block > 1) open_.push_back(start);
    } catch (...) {
        // No memory for the bookkeeping: Python reports MemoryError.
        blocks_.erase(start);
        unmap_pages(mapped, huge_page);
        return nullptr;
    }
    return mapped;
}

void huge_page_arenas::release(void* arena, std::size_t bytes) noexcept
{
    if (!arena) return;
    const auto address = reinterpret_cast<std::uintptr_t>(arena);
    // Works because blocks start on huge page boundaries: an arena 1 MiB into its block rounds
    // down to the block's start. A block fills its whole span, so an ordinary mapping cannot round
    // to one.
    const std::uintptr_t start = address / huge_page * huge_page;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto found = blocks_.find(start);
        if (found != blocks_.end() && found->second.arena_bytes == bytes) {
            const auto listed = std::find(open_.begin(), open_.end(), start);
            found->second.used &= ~(std::uint64_t(1) << ((address - start) / bytes));
            if (found->second.used != 0) {
                // The block was full, hence unlisted, and this arena makes it available again.
                if (listed == open_.end()) open_.push_back(start);  // within the room reserved
                return;
            }
            if (listed != open_.end()) open_.erase(listed);
            blocks_.erase(found);
            unmap_pages(reinterpret_cast<void*>(start), huge_page);
            return;
        }
    }
    unmap_pages(arena, bytes);
}

std::size_t huge_page_arenas::block_count() const
{
    const std::lock_guard<std::mutex> hold(lock_);
    return blocks_.size();
}

namespace {

void* allocate_arena(void* arenas, std::size_t bytes) { return static_cast<huge_page_arenas*>(arenas)->allocate(bytes); }

void release_arena(void* arenas, void* arena, std::size_t bytes)
{
    static_cast<huge_page_arenas*>(arenas)->release(arena, bytes);
}

} // namespace

void use_huge_page_arenas()
{
    // Never destroyed: the interpreter may give arenas back until the process ends.
    static huge_page_arenas* const arenas = new huge_page_arenas;
    // Python copies this struct, so it may be local; the `arenas` pointer inside must stay valid.
    PyObjectArenaAllocator source{arenas, &allocate_arena, &release_arena};
    PyObject_SetArenaAllocator(&source);
}

} // namespace pelarn::py
