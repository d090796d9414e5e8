// A store of equal slots for objects of one size that come by the ten thousand (the
// group models of a large scene), taken from large blocks instead of one heap block
// each.
//
// Why: memory new from the system costs a fault per 4 KiB page on first write (10 to
// 25 us each on these machines); objects made one by one on the heap take a fresh
// page every fifteen objects or so while a document opens, which cost an open more
// than reading the objects' file elements. When the number to come is known (an open
// counts the objects of each class in the file first), `reserve` makes one block of
// as many whole 2 MiB huge pages as they fill: one fault each (see
// system_memory.h). Only pages that will be filled are asked for whole, so the
// memory held stays what the objects take; the objects beyond those pages, and every
// object made without a reserve, go in blocks of ordinary heap memory.
//
// The rule it keeps: nothing is kept for later. A block goes back as soon as it
// holds no object, except while it is the only block with room and other blocks
// hold objects (so that making and deleting one object at a block's edge does not
// make and free a block each time); once no object is left, every block goes. So
// memory freed by closing a document is given back as the heap's is, and the next
// open pays for its pages again.
//
// A few objects that outlive the rest (a group model in the clipboard or in the undo
// history of the next document) must not hold a whole block of a closed document's
// objects: once a block holds no more than an eighth of the slots it handed out, the
// pages that hold none of its objects go back to the system, and the block takes no
// more objects; this is done again each time its objects halve, and the block goes
// with its last object.
//
// Safe to use from any thread (one lock a call). Blocks are found from an address by
// a search of the few blocks held, so slots carry nothing of their own.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelarn {

class slot_pool {
public:
    // Bytes of the first block made without a reserve, and of every later one.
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
    // Readies one block for as many of the next `count` slots as fill whole huge
    // pages, used before any other block (fewer than a huge page's worth get none):
    // a mapping of its own that asks for huge pages (see map_huge_pages). Where the
    // system refuses the mapping, that block is one of heap memory instead; where
    // even that is short, the slots come as without a reserve.
    void reserve(std::size_t count) noexcept;

    // What the pool holds now: blocks, and slots handed out and not given back.
    std::size_t block_count() const;
    std::size_t live_count() const;
    // Bytes of the blocks on mappings of their own (made by `reserve`), which ask for
    // huge pages; whether the system gave huge pages, the process's memory map tells.
    std::size_t mapped_bytes() const;

    // The pools of classes, by class name, so that code that only knows the name
    // (the reader of document files) can ready the pool of a class. Registered once,
    // for the life of the process.
    static void register_class_pool(const char* class_name, slot_pool& pool);
    // Null when the class has no pool.
    static slot_pool* class_pool(std::string_view class_name);

private:
    struct block;

    block* make_block(std::size_t bytes, bool huge_pages);
    void free_block(block* b) noexcept;
    block* block_of(const void* slot) const noexcept;
    void push_open(block* b) noexcept;
    void take_out_of_open(block* b) noexcept;
    // Gives back the pages of `b` that hold none of its objects; the block takes no
    // more slots from then on.
    void trim(block* b) noexcept;

    const std::size_t slot_bytes_;
    mutable std::mutex mutex_;
    // Every block held, by address, for finding the block of a slot.
    std::vector<block*> blocks_;
    // The blocks that have a free slot, linked through the blocks; the first is used first.
    block* open_ = nullptr;
    std::size_t live_ = 0;
};

} // namespace pelarn
