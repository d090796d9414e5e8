// Storage shared by the compact XML trees (xml_tree for reading, xml_write_tree for
// writing): arrays that grow in fixed blocks, byte blocks for texts, and a table of
// interned names. Growing never copies what is stored, so building a tree of a
// large document never holds two copies of it at once, as a doubling vector does.
//
// Blocks are 2 MiB. The first block of each array is ordinary memory, which the
// system gives page by page as it fills, so a small tree takes little; every later
// block is asked for on huge pages: memory new from the system costs a fault per
// 4 KiB page on first write (10 to 25 us each on these machines, more than the
// parse of what the page holds), one fault per 2 MiB on huge pages.
//
// A tree read from a file of a few megabytes or more takes its blocks, the first
// ones included, from one block_arena sized from the file instead: the arrays of
// such a tree each stay within a block or two, so without it most of the tree would
// sit in first blocks on ordinary pages.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pelarn::xml_storage {

constexpr std::size_t block_bytes = std::size_t(2) << 20;

// A block of `bytes` for the block of number `number` of an array (see above), left
// uninitialised; freed with std::free. std::bad_alloc when memory is short.
void* allocate_block(std::size_t bytes, std::size_t number);

// Hands the whole pages within [begin, end) back to the system: a reader done with
// a large part of a tree gives its memory back while the rest is still read. The
// pages read as zeros afterwards.
void release_pages(const void* begin, const void* end) noexcept;

// The addresses of an arena: its blocks are not freed one by one. Kept by value,
// so that freeing a block never reads an arena that may already be gone.
struct arena_range {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool holds(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= begin && p < end;
    }
};

// Frees a block unless it lies in an arena, which goes back to the system whole.
struct block_deleter {
    arena_range arena;
    void operator()(void* block) const noexcept;
};

// A mapping of its own from which the arrays and texts of one tree take their
// blocks one after another, in the order they need them, all on huge pages: so the
// tree's memory costs a fault per 2 MiB from its first block on, and what it holds
// beyond what it uses is the unfilled end of each array's last block (less than
// a block each). Room for a quarter more than the tree is expected to hold and a
// block; blocks past that come as without an arena. Freed whole, with the tree.
class block_arena {
public:
    // Room for `expected_bytes`, a quarter of it and a block. Without a mapping (the
    // system refused one), `take` gives nothing and the arrays allocate as without it.
    explicit block_arena(std::size_t expected_bytes);
    ~block_arena();
    block_arena(const block_arena&) = delete;
    block_arena& operator=(const block_arena&) = delete;

    // `bytes` of the arena, aligned for any array, or null when it has no room left.
    void* take(std::size_t bytes);
    arena_range range() const { return {start_, start_ + mapped_}; }

    // Worth an arena: at least a huge page expected (smaller trees keep to
    // ordinary pages, which cost them less than whole huge pages).
    static bool worth_it(std::size_t expected_bytes);

private:
    char* start_ = nullptr;  // the mapping, on a huge page boundary
    std::size_t mapped_ = 0;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

template <class T>
class block_array {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                  "blocks are left uninitialised and freed without destructors");
public:
    static constexpr std::size_t block_size = block_bytes / sizeof(T);

    T& operator[](std::size_t i) { return blocks_[i / block_size].get()[i % block_size]; }
    const T& operator[](std::size_t i) const { return blocks_[i / block_size].get()[i % block_size]; }
    std::size_t size() const { return size_; }

    // Blocks come from `arena` while it has room (see block_arena).
    void take_blocks_from(block_arena* arena) { arena_ = arena; }

    // Gives the memory of the elements [first, last) back to the system (the whole
    // pages of it): they must not be read again.
    void release_range(std::size_t first, std::size_t last) noexcept
    {
        while (first < last) {
            const std::size_t block = first / block_size;
            const std::size_t stop = std::min(last, (block + 1) * block_size);
            const T* base = blocks_[block].get();
            release_pages(base + first % block_size, base + (stop - 1) % block_size + 1);
            first = stop;
        }
    }

    T& push_back(const T& value)
    {
        // Left uninitialised: the system then gives a block's pages only as they
        // fill, so a small tree does not pay for a whole block.
        if (size_ == blocks_.size() * block_size) add_block();
        T& slot = (*this)[size_];
        slot = value;
        ++size_;
        return slot;
    }

private:
    void add_block()
    {
        constexpr std::size_t bytes = block_size * sizeof(T);
        void* taken = arena_ ? arena_->take(bytes) : nullptr;
        blocks_.emplace_back(static_cast<T*>(taken ? taken : allocate_block(bytes, blocks_.size())),
                             block_deleter{taken ? arena_->range() : arena_range()});
    }

    std::vector<std::unique_ptr<T, block_deleter>> blocks_;
    std::size_t size_ = 0;
    block_arena* arena_ = nullptr;
};

// Texts one after another in blocks of a megabyte; the text being written grows at
// the end of the last block, moving to a new block when it does not fit, and a text
// that fills a block alone grows that block in place (the system remaps a large
// block instead of copying it).
class text_store {
public:
    text_store() = default;
    text_store(text_store&& other) noexcept;
    text_store& operator=(text_store&& other) noexcept;
    text_store(const text_store&) = delete;
    text_store& operator=(const text_store&) = delete;
    ~text_store();

    // Ends the text being written; the next bytes start a new one.
    void start_text();
    // Room for `count` more bytes after the text being written, which may move.
    char* room(std::size_t count);
    void grow(std::size_t count)
    {
        length_ += count;
        free_ -= count;
    }
    // Starts a new text holding the bytes.
    void add_text(std::string_view bytes);
    const char* text() const { return start_; }
    std::size_t length() const { return length_; }
    // Gives the memory of the texts from `first` up to `last` back to the system
    // (the whole pages of it): texts written one after another, the first starting
    // at `first`, the last ending at `last`. They must not be read again.
    void release_range(const char* first, const char* last) noexcept;
    // Blocks come from `arena` while it has room (see block_arena).
    void take_blocks_from(block_arena* arena)
    {
        arena_ = arena;
        arena_range_ = arena ? arena->range() : arena_range();
    }

private:
    void release() noexcept;

    std::vector<char*> blocks_; // from malloc, or from the arena
    std::vector<std::size_t> sizes_; // of each block
    block_arena* arena_ = nullptr;
    arena_range arena_range_;
    char* start_ = nullptr;     // of the text being written, in the last block
    std::size_t length_ = 0;
    std::size_t free_ = 0;      // bytes after it in the last block
    bool alone_ = false;        // whether the text starts its block
};

// Names (of elements and attributes) by small ids.
class name_table {
public:
    std::uint32_t intern(std::string_view name);
    // The id, or `missing`.
    std::uint32_t find(std::string_view name) const;
    std::string_view name(std::uint32_t id) const { return *names_[id]; }
    std::size_t size() const { return names_.size(); }

    static constexpr std::uint32_t missing = ~std::uint32_t(0);

private:
    std::vector<std::unique_ptr<std::string>> names_;
    std::unordered_map<std::string_view, std::uint32_t> ids_;
};

} // namespace pelarn::xml_storage
