// Where the interpreter's small objects live. Python keeps its objects in arenas (1
// MiB each in this Python) that it takes from the system and gives back as they empty;
// by default each is a mapping of ordinary pages, written for the first time as the
// arena fills, at a page fault per 4 KiB. On these machines a fault costs tens of
// microseconds, far more than making the object: a script that makes a million
// values (a generated mesh, a mesh's element lists) spent most of its time there.
//
// Here the arenas are cut from blocks of one huge page (2 MiB, on a huge page boundary,
// huge pages asked for), so filling a block costs one fault. A block goes back to the
// system when its last arena does; a free arena of a block still in use stays with
// it for the next arena asked for. Arena sizes that do not divide a huge page, and
// every arena where the system refuses the block, are ordinary mappings as before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace pelarn::py {

class huge_page_arenas {
public:
    // A new arena of `bytes`; null when the system has no memory for it.
    void* allocate(std::size_t bytes) noexcept;
    // Gives back an arena of `bytes`: one of these blocks' or any other mapping
    // (unmapped as Python's own arena source would, for arenas it made before).
    void release(void* arena, std::size_t bytes) noexcept;

    // Blocks currently mapped.
    std::size_t block_count() const;

private:
    struct block {
        std::size_t arena_bytes;
        std::uint64_t used;  // bit k: arena k of the block is given out
    };

    static std::size_t arenas_per_block(std::size_t bytes);

    mutable std::mutex lock_;
    std::map<std::uintptr_t, block> blocks_;
    // Blocks with a free arena, by start address.
    std::vector<std::uintptr_t> open_;
};

// Makes the interpreter take its arenas from huge_page_arenas; called once before it
// starts (arenas it already had are still given back correctly).
void use_huge_page_arenas();

} // namespace pelarn::py
