#include "util/slot_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>

#include "util/huge_page_allocator.h"

namespace pelarn {

namespace {

constexpr std::size_t slot_align = alignof(std::max_align_t);
constexpr std::size_t huge_page = huge_page_allocator<char>::huge_page;

std::size_t round_up(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

struct named_pools {
    std::mutex mutex;
    std::vector<std::pair<std::string, slot_pool*>> pools;
};

// Never destroyed: pools are used by objects deleted after static objects at exit.
named_pools& class_pools()
{
    static named_pools* const made = new named_pools;
    return *made;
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
    bool mapped;        // a mapping of its own (see map_huge_pages), else heap memory
    bool open;
    block* prev_open;
    block* next_open;

    bool has_room(std::size_t slot_bytes) const
    {
        return free != nullptr || static_cast<std::size_t>(end - fresh) >= slot_bytes;
    }
};

slot_pool::slot_pool(std::size_t slot_bytes)
    : slot_bytes_(round_up(std::max<std::size_t>(slot_bytes, sizeof(void*)), slot_align))
{
}

slot_pool::~slot_pool()
{
    while (!blocks_.empty()) free_block(blocks_.back());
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

std::size_t slot_pool::mapped_bytes() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t bytes = 0;
    for (const block* b : blocks_)
        if (b->mapped) bytes += b->bytes;
    return bytes;
}

slot_pool::block* slot_pool::make_block(std::size_t bytes, bool huge_pages)
{
    void* memory = huge_pages ? map_huge_pages(bytes) : nullptr;
    const bool mapped = memory != nullptr;
    if (!memory) memory = std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    auto* b = static_cast<block*>(memory);
    const std::size_t header = round_up(sizeof(block), slot_align);
    char* start = static_cast<char*>(memory) + header;
    *b = block{start, start + (bytes - header) / slot_bytes_ * slot_bytes_, start, nullptr, 0, bytes, mapped,
               false, nullptr, nullptr};
    try {
        blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), b, std::less<block*>()), b);
    } catch (...) {
        if (mapped)
            unmap_huge_pages(memory, bytes);
        else
            std::free(memory);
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
    if (b->mapped)
        unmap_huge_pages(b, b->bytes);
    else
        std::free(b);
}

slot_pool::block* slot_pool::block_of(const void* slot) const noexcept
{
    const auto* p = static_cast<const char*>(slot);
    const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), p, [](const char* address, const block* b) {
        return std::less<const char*>()(address, reinterpret_cast<const char*>(b));
    });
    return *(it - 1);
}

void slot_pool::push_open(block* b) noexcept
{
    b->open = true;
    b->prev_open = nullptr;
    b->next_open = open_;
    if (open_) open_->prev_open = b;
    open_ = b;
}

void slot_pool::reserve(std::size_t count) noexcept
{
    const std::size_t header = round_up(sizeof(block), slot_align);
    if (count == 0 || count > (static_cast<std::size_t>(-1) - header) / slot_bytes_) return;
    // Whole huge pages only: the slots beyond them come from heap blocks, as
    // without a reserve, so that a partly filled huge page is never held.
    const std::size_t bytes = (header + count * slot_bytes_) / huge_page * huge_page;
    if (bytes == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    try {
        push_open(make_block(bytes, true));
    } catch (const std::bad_alloc&) {
        // Not even heap memory for the block: the slots come as without a reserve.
    }
}

void* slot_pool::allocate()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    block* b = open_;
    if (!b) {
        b = make_block(blocks_.empty() ? first_block_bytes : block_bytes, false);
        push_open(b);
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
    if (!b->open) push_open(b);
    if (b->live != 0) return;
    if (live_ == 0) {
        // Nothing left: every block goes back.
        while (!blocks_.empty()) free_block(blocks_.back());
        return;
    }
    // Kept while it is the only block with room, so that one object made and deleted
    // again and again at a block's edge does not make a block each time.
    if (open_ != b || b->next_open) free_block(b);
}

void slot_pool::register_class_pool(const char* class_name, slot_pool& pool)
{
    named_pools& named = class_pools();
    const std::lock_guard<std::mutex> lock(named.mutex);
    named.pools.emplace_back(class_name, &pool);
}

slot_pool* slot_pool::class_pool(std::string_view class_name)
{
    named_pools& named = class_pools();
    const std::lock_guard<std::mutex> lock(named.mutex);
    for (const auto& [name, pool] : named.pools)
        if (name == class_name) return pool;
    return nullptr;
}

} // namespace pelarn
