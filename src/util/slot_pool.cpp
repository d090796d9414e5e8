#include "util/slot_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "util/huge_page_allocator.h"

namespace pelarn {

namespace {

constexpr std::size_t slot_align = alignof(std::max_align_t);

std::size_t round_up(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// A block of `huge` bytes or more is a mapping of its own, on a huge page boundary
// and asking for huge pages, so that it goes back to the system as soon as it is
// freed, whatever the heap does with its own memory. A smaller block is heap memory,
// as the objects would have been. Null when memory is short.
void* map_block(std::size_t bytes, std::size_t huge)
{
#if defined(__linux__)
    if (bytes < huge) return std::malloc(bytes);
    // A huge page more, to start on a boundary; the ends beyond the block are unmapped.
    void* mapped = ::mmap(nullptr, bytes + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* const base = static_cast<char*>(mapped);
    char* const start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + huge - 1) / huge * huge);
    if (start != base) ::munmap(base, static_cast<std::size_t>(start - base));
    char* const tail = start + bytes;
    const std::size_t tail_bytes = static_cast<std::size_t>(base + bytes + huge - tail);
    if (tail_bytes != 0) ::munmap(tail, tail_bytes);
    ::madvise(start, bytes, MADV_HUGEPAGE);
    return start;
#else
    return huge_page_aligned_allocate(bytes, bytes < huge ? alignof(std::max_align_t) : huge);
#endif
}

void unmap_block(void* block, std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= slot_pool::block_bytes) {
        ::munmap(block, bytes);
        return;
    }
#endif
    (void)bytes;
    std::free(block);
}

} // namespace

// Lies at the start of its own memory; the slots follow it.
struct slot_pool::block {
    char* begin;
    char* end;
    // Slots from here on were never handed out: a block's pages are written only as
    // its slots are first used.
    char* fresh;
    // Slots given back, each holding the next one's address.
    void* free;
    std::size_t live;
    std::size_t bytes;  // of the block's memory, this header included
    block* prev_open;
    block* next_open;
    bool open;

    bool has_room(std::size_t slot_bytes) const
    {
        return free != nullptr || static_cast<std::size_t>(end - fresh) >= slot_bytes;
    }
};

slot_pool::slot_pool(std::size_t slot_bytes) : slot_bytes_(round_up(std::max<std::size_t>(slot_bytes, sizeof(void*)), slot_align))
{
}

slot_pool::~slot_pool()
{
    for (block* b : blocks_) unmap_block(b, b->bytes);
}

std::size_t slot_pool::block_count() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

std::size_t slot_pool::live_count() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

slot_pool::block* slot_pool::make_block()
{
    const std::size_t header = round_up(sizeof(block), slot_align);
    const bool first = blocks_.empty();
    std::size_t bytes = first ? first_block_bytes : block_bytes;
    bytes = std::max(bytes, header + slot_bytes_);
    if (!first) bytes = round_up(bytes, block_bytes);
    void* memory = map_block(bytes, block_bytes);
    if (!memory) throw std::bad_alloc();
    auto* b = static_cast<block*>(memory);
    char* start = static_cast<char*>(memory) + header;
    *b = block{start, start + (bytes - header) / slot_bytes_ * slot_bytes_, start, nullptr, 0, bytes,
               nullptr, nullptr, false};
    try {
        blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), b, std::less<block*>()), b);
    } catch (...) {
        unmap_block(memory, bytes);
        throw;
    }
    return b;
}

void slot_pool::free_block(block* b) noexcept
{
    if (b->open) {
        (b->prev_open ? b->prev_open->next_open : open_) = b->next_open;
        if (b->next_open) b->next_open->prev_open = b->prev_open;
    }
    blocks_.erase(std::lower_bound(blocks_.begin(), blocks_.end(), b, std::less<block*>()));
    unmap_block(b, b->bytes);
}

slot_pool::block* slot_pool::block_of(const void* slot) const noexcept
{
    const auto* p = static_cast<const char*>(slot);
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), p,
                               [](const char* address, const block* b) { return std::less<const char*>()(address, reinterpret_cast<const char*>(b)); });
    return *(it - 1);
}

void* slot_pool::allocate()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    block* b = open_;
    if (!b) {
        b = make_block();
        b->open = true;
        b->next_open = nullptr;
        b->prev_open = nullptr;
        open_ = b;
    }
    void* slot;
    if (b->free) {
        slot = b->free;
        b->free = *static_cast<void**>(slot);
    } else {
        slot = b->fresh;
        b->fresh += slot_bytes_;
    }
    ++b->live;
    ++live_;
    if (!b->has_room(slot_bytes_)) {
        open_ = b->next_open;
        if (open_) open_->prev_open = nullptr;
        b->open = false;
    }
    return slot;
}

void slot_pool::release(void* slot) noexcept
{
    if (!slot) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    block* b = block_of(slot);
    *static_cast<void**>(slot) = b->free;
    b->free = slot;
    --b->live;
    --live_;
    if (!b->open) {
        b->open = true;
        b->prev_open = nullptr;
        b->next_open = open_;
        if (open_) open_->prev_open = b;
        open_ = b;
    }
    if (b->live != 0) return;
    if (live_ == 0) {
        // Nothing left: every block goes back.
        while (!blocks_.empty()) free_block(blocks_.back());
        return;
    }
    // Kept while it is the only block with room, so that one object made and deleted
    // again and again at a block's edge does not map a block each time.
    if (open_ != b || b->next_open) free_block(b);
}

} // namespace pelarn
