// A store of equal slots for objects of one size that come by the ten thousand (the
// group models of a large scene), taken from large blocks instead of one heap block
// each.
//
// Why: memory new from the system costs a fault per 4 KiB page on first write (10 to
// 25 us each on these machines); objects made one by one on the heap take a fresh
// page every fifteen objects or so while a document opens, which cost an open more
// than reading the objects' file elements. A block of 2 MiB on huge pages costs one
// fault. The first block held is small and on ordinary pages, so a small document
// takes little; every block after it is a huge page (see huge_page_allocator.h).
//
// The rule it keeps: nothing is kept for later. A block goes back to the system as
// soon as it holds no object, except while it is the only block with room and other
// blocks hold objects (so that making and deleting one object at a block's edge does
// not map and unmap a block each time); once no object is left, every block goes.
// So memory freed by closing a document is given back as the heap's is, and the next
// open pays for its pages again.
//
// Safe to use from any thread (one lock a call). Blocks are found from an address by
// a search of the few blocks held, so slots carry nothing of their own.
#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

namespace pelarn {

class slot_pool {
public:
    // Bytes of the first block, on ordinary pages, and of every later one, on huge pages.
    static constexpr std::size_t first_block_bytes = std::size_t(256) << 10;
    static constexpr std::size_t block_bytes = std::size_t(2) << 20;

    // Slots of `slot_bytes`, rounded up to the alignment of any object.
    explicit slot_pool(std::size_t slot_bytes);
    ~slot_pool();
    slot_pool(const slot_pool&) = delete;
    slot_pool& operator=(const slot_pool&) = delete;

    std::size_t slot_bytes() const { return slot_bytes_; }

    // A slot, uninitialised; std::bad_alloc when memory is short.
    void* allocate();
    // Gives back a slot `allocate` handed out.
    void release(void* slot) noexcept;

    // What the pool holds now: blocks, and slots handed out and not given back.
    std::size_t block_count() const;
    std::size_t live_count() const;

private:
    struct block;

    block* make_block();
    void free_block(block* b) noexcept;
    block* block_of(const void* slot) const noexcept;

    const std::size_t slot_bytes_;
    mutable std::mutex mutex_;
    // Every block held, by address, for finding the block of a slot.
    std::vector<block*> blocks_;
    // The blocks that have a free slot, linked through the blocks.
    block* open_ = nullptr;
    std::size_t live_ = 0;
};

} // namespace pelarn
