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
#pragma once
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

struct block_deleter {
    void operator()(void* block) const noexcept;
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

    T& push_back(const T& value)
    {
        // Left uninitialised: the system then gives a block's pages only as they
        // fill, so a small tree does not pay for a whole block.
        if (size_ == blocks_.size() * block_size)
            blocks_.emplace_back(static_cast<T*>(allocate_block(block_size * sizeof(T), blocks_.size())));
        T& slot = (*this)[size_];
        slot = value;
        ++size_;
        return slot;
    }

private:
    std::vector<std::unique_ptr<T, block_deleter>> blocks_;
    std::size_t size_ = 0;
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

private:
    void release() noexcept;

    std::vector<char*> blocks_; // from malloc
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
