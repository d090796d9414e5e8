#include "util/slot_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <memory>
#include <utility>

#include "util/system_memory.h"

namespace pelarn {

namespace {

constexpr std::size_t slot_align = alignof(std::max_align_t);
constexpr std::size_t huge_page = huge_page_bytes;

std::size_t round_up(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// Blocks that handed out less than this are never trimmed.
constexpr std::size_t least_trimmed_bytes = std::size_t(128) << 10;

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
    // Once trimmed: the live count then, and one bit per system page of the block,
    // set for the pages given back (which hold no object). A trimmed block takes no
    // more slots; its free list holds the free slots of the pages it kept.
    std::size_t trimmed_live;
    unsigned char* trimmed_pages;

    std::size_t handed_out(std::size_t slot_bytes) const { return static_cast<std::size_t>(fresh - begin) / slot_bytes; }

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
               false, nullptr, nullptr, 0, nullptr};
    try {
        blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), b, std::less<block*>()), b);
    } catch (...) {
        if (mapped)
            unmap_pages(memory, bytes);
        else
            std::free(memory);
        throw;
    }
    return b;
}

void slot_pool::take_out_of_open(block* b) noexcept
{
    if (!b->open) return;
    (b->prev_open ? b->prev_open->next_open : open_) = b->next_open;
    if (b->next_open) b->next_open->prev_open = b->prev_open;
    b->open = false;
}

void slot_pool::free_block(block* b) noexcept
{
    take_out_of_open(b);
    std::free(b->trimmed_pages);
    blocks_.erase(std::lower_bound(blocks_.begin(), blocks_.end(), b, std::less<block*>()));
    if (b->mapped)
        unmap_pages(b, b->bytes);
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

void slot_pool::trim(block* b) noexcept
{
    const std::size_t page = system_page_bytes();
    const auto address = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // The whole pages of the slots (the first holds the block's header).
    const std::uintptr_t first_page = round_up(address(b->begin), page);
    const std::uintptr_t end_page = address(b->end) / page * page;
    if (end_page <= first_page) return;
    const std::size_t pages = (end_page - first_page) / page;
    const std::size_t handed = b->handed_out(slot_bytes_);
    std::unique_ptr<unsigned char[]> free_slot(new (std::nothrow) unsigned char[handed]());
    if (!free_slot) return;
    if (!b->trimmed_pages) b->trimmed_pages = static_cast<unsigned char*>(std::calloc((pages + 7) / 8, 1));
    if (!b->trimmed_pages) return;
    const auto slots_on = [&](std::size_t p, std::size_t& first, std::size_t& last) {
        const std::uintptr_t start = first_page + p * page;
        first = (start - address(b->begin)) / slot_bytes_;
        last = std::min(handed, (start + page - 1 - address(b->begin)) / slot_bytes_ + 1);
    };
    const auto was_trimmed = [&](std::size_t p) { return (b->trimmed_pages[p / 8] >> (p % 8) & 1) != 0; };
    // Free: the slots on the free list and those on pages given back before (a slot
    // there was free then, and a trimmed block hands out nothing).
    for (void* s = b->free; s; s = *static_cast<void**>(s))
        free_slot[static_cast<std::size_t>(static_cast<char*>(s) - b->begin) / slot_bytes_] = 1;
    std::size_t first = 0, last = 0;
    for (std::size_t p = 0; p < pages; ++p) {
        if (!was_trimmed(p)) continue;
        slots_on(p, first, last);
        for (std::size_t s = first; s < last; ++s) free_slot[s] = 1;
    }
    // Runs of pages that hold no live slot go back.
    std::size_t run = 0;
    const auto give_back = [&](std::size_t end) {
        if (end > run) release_free_bytes(reinterpret_cast<void*>(first_page + run * page), (end - run) * page);
    };
    for (std::size_t p = 0; p < pages; ++p) {
        slots_on(p, first, last);
        bool empty = true;
        for (std::size_t s = first; s < last && empty; ++s) empty = free_slot[s] != 0;
        if (empty) {
            b->trimmed_pages[p / 8] |= static_cast<unsigned char>(1u << (p % 8));
            continue;
        }
        give_back(p);
        run = p + 1;
    }
    give_back(pages);
    // The free list anew, of the free slots on the pages kept.
    b->free = nullptr;
    for (std::size_t s = handed; s-- > 0;) {
        if (!free_slot[s]) continue;
        char* slot = b->begin + s * slot_bytes_;
        const std::uintptr_t from = address(slot), to = address(slot) + slot_bytes_ - 1;
        bool on_trimmed = false;
        for (std::uintptr_t at = std::max(from, first_page) / page * page; at <= to && at < end_page; at += page)
            if (at >= first_page && was_trimmed((at - first_page) / page)) on_trimmed = true;
        if (on_trimmed) continue;
        *reinterpret_cast<void**>(slot) = b->free;
        b->free = slot;
    }
    b->trimmed_live = b->live;
    take_out_of_open(b);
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
    const bool trimmed = b->trimmed_pages != nullptr;
    if (!b->open && !trimmed) push_open(b);
    if (b->live != 0) {
        // Few objects left of many: their pages are all the block keeps. (Not for a
        // block that handed out too little to be worth giving up.)
        const std::size_t handed = b->handed_out(slot_bytes_);
        const std::size_t trim_at =
            trimmed ? b->trimmed_live / 2 : handed * slot_bytes_ >= least_trimmed_bytes ? handed / 8 : 0;
        if (b->live <= trim_at) trim(b);
        return;
    }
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
