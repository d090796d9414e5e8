#include "util/xml_tree_storage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "util/error.h"
#include "util/system_memory.h"

namespace pelarn::xml_storage {

namespace {

constexpr std::size_t text_block_size = block_bytes;

} // namespace

void* allocate_block(std::size_t bytes, std::size_t number)
{
    void* block = number == 0 ? std::malloc(bytes)
                              : huge_page_aligned_allocate(bytes, huge_page_bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void block_deleter::operator()(void* block) const noexcept
{
    if (!arena.holds(block)) std::free(block);
}

void release_pages(const void* begin, const void* end) noexcept
{
    if (begin < end)
        release_free_bytes(const_cast<void*>(begin),
                           static_cast<std::size_t>(static_cast<const char*>(end) - static_cast<const char*>(begin)));
}

bool block_arena::worth_it(std::size_t expected_bytes)
{
    return expected_bytes >= huge_page_bytes;
}

block_arena::block_arena(std::size_t expected_bytes)
{
    constexpr std::size_t page = huge_page_bytes;
    // A quarter and a block more than expected: trees of documents take a little
    // more than their files, and the arrays' last blocks are partly filled. Only
    // address space: pages are given as they are first written. All of it asks for
    // huge pages: the arrays fill their blocks one after another, so what the tree
    // does not use lies in the unfilled ends of each array's last block, and on huge
    // pages a begun page is given whole, so those ends cost at most a block each.
    const std::size_t room = (expected_bytes + expected_bytes / 4 + block_bytes + page - 1) / page * page;
    start_ = static_cast<char*>(map_huge_pages(room));
    if (!start_) return;
    mapped_ = room;
    next_ = start_;
    end_ = start_ + room;
}

block_arena::~block_arena() { unmap_pages(start_, mapped_); }

void* block_arena::take(std::size_t bytes)
{
    // Blocks keep the alignment of a cache line, more than any array needs.
    constexpr std::size_t align = 64;
    bytes = (bytes + align - 1) / align * align;
    if (!next_ || bytes > static_cast<std::size_t>(end_ - next_)) return nullptr;
    void* block = next_;
    next_ += bytes;
    return block;
}


text_store::text_store(text_store&& other) noexcept
    : blocks_(std::move(other.blocks_)), sizes_(std::move(other.sizes_)), arena_(other.arena_),
      arena_range_(other.arena_range_), start_(other.start_), length_(other.length_), free_(other.free_), alone_(other.alone_)
{
    other.blocks_.clear();
    other.sizes_.clear();
    other.start_ = nullptr;
    other.length_ = other.free_ = 0;
}

text_store& text_store::operator=(text_store&& other) noexcept
{
    if (this != &other) {
        release();
        blocks_ = std::move(other.blocks_);
        sizes_ = std::move(other.sizes_);
        arena_ = other.arena_;
        arena_range_ = other.arena_range_;
        start_ = other.start_;
        length_ = other.length_;
        free_ = other.free_;
        alone_ = other.alone_;
        other.blocks_.clear();
        other.sizes_.clear();
        other.start_ = nullptr;
        other.length_ = other.free_ = 0;
    }
    return *this;
}

text_store::~text_store()
{
    release();
}

void text_store::release() noexcept
{
    for (char* b : blocks_)
        if (!arena_range_.holds(b)) std::free(b);
    blocks_.clear();
    sizes_.clear();
}

void text_store::start_text()
{
    if (start_) start_ += length_;
    length_ = 0;
    alone_ = !blocks_.empty() && start_ == blocks_.back();
}

char* text_store::room(std::size_t count)
{
    if (count <= free_) return start_ + length_;
    const std::size_t needed = length_ + count;
    const std::size_t size = std::max(text_block_size, 2 * needed);
    // A block of the arena cannot grow in place: a text outgrowing one moves on.
    if (alone_ && !arena_range_.holds(blocks_.back())) {
        void* grown = std::realloc(blocks_.back(), size);
        if (!grown) throw std::bad_alloc();
        blocks_.back() = static_cast<char*>(grown);
        sizes_.back() = size;
    } else {
        blocks_.reserve(blocks_.size() + 1);
        sizes_.reserve(blocks_.size() + 1);
        void* taken = arena_ && size == text_block_size ? arena_->take(size) : nullptr;
        auto* block = static_cast<char*>(taken ? taken : allocate_block(size, blocks_.size()));
        if (length_) std::memcpy(block, start_, length_);
        blocks_.push_back(block);
        sizes_.push_back(size);
        alone_ = true;
    }
    start_ = blocks_.back();
    free_ = size - length_;
    return start_ + length_;
}

void text_store::add_text(std::string_view bytes)
{
    start_text();
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    grow(bytes.size());
}

void text_store::release_range(const char* first, const char* last) noexcept
{
    if (first >= last) return;
    const auto block_of = [this](const char* p) {
        for (std::size_t i = blocks_.size(); i-- > 0;)
            if (p >= blocks_[i] && p < blocks_[i] + sizes_[i]) return i;
        return blocks_.size();
    };
    const std::size_t a = block_of(first);
    const std::size_t b = block_of(last - 1);
    if (a >= blocks_.size() || b >= blocks_.size() || a > b) return;
    if (a == b) {
        release_pages(first, last);
        return;
    }
    // Texts go to the last block only, so every text of the blocks between the
    // first and the last text's, and of the first block's rest, lies among them.
    release_pages(first, blocks_[a] + sizes_[a]);
    for (std::size_t i = a + 1; i < b; ++i) release_pages(blocks_[i], blocks_[i] + sizes_[i]);
    release_pages(blocks_[b], last);
}

std::uint32_t name_table::intern(std::string_view name)
{
    const auto found = ids_.find(name);
    if (found != ids_.end()) return found->second;
    // Ids share their word with flags in the trees.
    if (names_.size() >= (std::size_t(1) << 28)) PELARN_THROW(std::runtime_error, "too many XML names");
    names_.push_back(std::make_unique<std::string>(name));
    const auto id = static_cast<std::uint32_t>(names_.size() - 1);
    ids_.emplace(*names_.back(), id);
    return id;
}

std::uint32_t name_table::find(std::string_view name) const
{
    const auto found = ids_.find(name);
    return found == ids_.end() ? missing : found->second;
}

} // namespace pelarn::xml_storage
