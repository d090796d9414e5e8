// The GL buffer objects that hold the vertex records drawers keep for many passes
// (`model_view_drawing::draw_retained`), one per key, in the context every view shares.
//
// The rule it keeps: a key names one set of records for good (drawers take a new key
// whenever their records change), so a buffer found by its key is never stale and is
// filled exactly once.
//
// The shared context is freed with the last view and made again with the next one:
// the buffers of a context that is gone are forgotten, never deleted by their names
// (which the new context hands out again).
//
// The choice that is not obvious: buffers are let go by age, not by their drawer's
// death, so no model needs to know about GL. A buffer not drawn for `max_idle_passes`
// passes is deleted, and the least recently drawn go first whenever the buffers
// together pass `max_bytes` (the positions and copies kept beside each buffer count too). A new
// key takes over, when there is one, the buffer of the same size drawn longest ago and
// not yet in this pass: an edit of a dense mesh gives it a new key of the same size in
// the next pass, and GL then writes the records over the old ones instead of
// allocating and clearing a store of tens of megabytes. (Should that buffer belong to a
// drawer still to draw in this pass, that drawer's records are simply given again.)
//
// Beside each buffer stay the records' positions and the box around every block of
// `block_records` records: made once per set of records, they serve every view, which
// tests a block's box against its pixels before (or instead of) each record's.
//
// A buffer taken over keeps from then on a copy of the records it holds (a buffer never
// changed keeps none), and the next records are compared with it block by block: only the blocks that differ are handed to GL and
// have their positions and box made again, and the set notes those blocks with the key
// it was made from, so a view's window positions of that key are brought up to date
// instead of made anew. A moved vertex of a dense mesh changes a few blocks of tens of
// thousands, and a copy in memory costs far less than handing every record to GL (a
// software GL copies them all) and projecting every position again in every view.
//
// A drawer that knows which of its records changed says so (`patch`): the buffer of
// the records it changed from passes to the new key with only those ranges written
// (and noted as changed blocks as above), so neither the drawer nor this side makes
// or compares the others.
//
// A set of records may also be kept without a GL buffer (`positions`): the drawing
// context hands the records of small meshes to GL itself, many meshes in one call, so
// a scene of many small meshes holds only their positions and boxes, and a copy of
// each small set's records, with no GL buffer each. Such a set gets its buffer when it
// is first bound; it keeps its age and place like the others, and a new key of its size
// takes over its arrays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/model_view_drawing.h"
#include "models/view/retained_positions.h"

namespace pelarn {

class gl_retained_buffers {
public:
    static constexpr std::uint64_t max_idle_passes = 64;
    static constexpr std::size_t max_bytes = std::size_t{512} << 20;

    using records = std::vector<model_view_drawing::retained_vertex>;
    static constexpr std::size_t block_records = retained_positions::block_records;

    // What stays beside a buffer: the records' positions and their blocks' boxes.
    using kept_positions = retained_positions;

    static gl_retained_buffers& instance();

    // Counts a pass, for the ages; lets go of the buffers that have grown too old.
    void start_pass();
    // The buffer of `key`, made and filled through `fill` when there is none; with the
    // shared context current. Binds it to GL_ARRAY_BUFFER and returns the records'
    // positions and block boxes, which stay here for tests against the window's pixels.
    const kept_positions& bind(std::uint64_t key, const std::function<void(records&)>& fill);
    // The records' positions and block boxes of `key`, as bind returns them, for a draw
    // that hands GL the records itself: binds nothing, and makes no GL buffer where
    // there is none yet (the many small meshes of a large scene never need one). With
    // `all`, points it at every record of `key` where they are kept in memory (those
    // of at most `most_small_records` records, until a buffer of theirs is written
    // over), else at null.
    const kept_positions& positions(std::uint64_t key, const std::function<void(records&)>& fill,
                                    const records** all = nullptr);
    static constexpr std::size_t most_small_records = 4096;
    // The records of the new `key` are those of `from_key` but in the ranges
    // [ranges[2i], ranges[2i + 1]), given one after the other in `changed`: the buffer
    // of `from_key` (when there is one and `key` has none) passes to `key` with only
    // those written. Ranges that do not fit the buffer change nothing. With the shared
    // context current; leaves no buffer bound.
    void patch(std::uint64_t key, std::uint64_t from_key, const std::vector<std::size_t>& ranges,
               const records& changed);
    std::size_t buffer_count() const { return buffers_.size(); }
    std::size_t bytes() const { return bytes_; }
    // The bytes of records handed to GL since the start, for tests and benchmarks.
    std::uint64_t bytes_handed_on() const { return bytes_handed_on_; }
    // The buffers looked at since the start to find one a new key takes over, for tests.
    std::uint64_t spares_examined() const { return spares_examined_; }
    // Adds to `out` (the corners of quads 0 to out.size() / 6) the corners of the
    // triangles of quads up to `quads`. Quads reach GL as two triangles each, split
    // along the first corner's diagonal: GL leaves the split of a quad to the
    // implementation, and Mesa splits bent quads along either diagonal depending on how
    // they reach it (immediate mode even from one frame of the same scene to the next).
    static void append_quad_corners(std::vector<unsigned int>& out, std::size_t quads);
    // Binds to GL_ELEMENT_ARRAY_BUFFER a buffer of the corners of at least `quads` quads'
    // triangles, 4q + (0, 1, 2, 0, 2, 3): made once (and again when a mesh has more
    // quads), never with each frame. With the shared context current.
    void bind_quad_corners(std::size_t quads);

private:
    struct entry {
        // 0 while only the positions are kept (see positions()).
        unsigned int buffer = 0;
        // The GL buffer's size, and that with the positions and boxes kept beside it.
        std::size_t buffer_bytes = 0;
        std::size_t bytes = 0;
        std::uint64_t last_pass = 0;
        kept_positions kept;
        // The records the buffer holds, for comparing the next ones of its size; empty
        // until the buffer is first taken over.
        records held;
        // Its key's place in drawn_order_.
        std::list<std::uint64_t>::iterator in_drawn_order;
    };
    // Makes the positions and box of blocks [first, end) of `from`.
    static void make_blocks(const records& from, kept_positions& kept, std::size_t first, std::size_t end);
    // The boxes of blocks [first, end) from the positions kept, as make_blocks makes them.
    static void make_block_boxes(kept_positions& kept, std::size_t first, std::size_t end);
    // Brings a taken-over entry to the records in scratch_: compares them block by
    // block, hands GL and the copy only the blocks that differ and notes them.
    void update_changed_blocks(entry& e, std::uint64_t from_key);
    void release(std::unordered_map<std::uint64_t, entry>::iterator it);
    // Enters a new entry of `key` in drawn_order_ as the one drawn last.
    void note_new(std::uint64_t key, entry& e);
    // Takes the entry out of drawn_order_.
    void forget_order(const entry& e);
    // The entry whose buffer a new one of `buffer_bytes` takes over (end() for none).
    std::unordered_map<std::uint64_t, entry>::iterator spare_of_size(std::size_t buffer_bytes);
    // The entry of a new key, from the records `fill` gives: over the spare of their
    // size when there is one (its GL buffer written over, or its arrays taken), with
    // a GL buffer made when `with_buffer` and none was taken over.
    std::unordered_map<std::uint64_t, entry>::iterator make_entry(std::uint64_t key,
                                                                 const std::function<void(records&)>& fill,
                                                                 bool with_buffer);
    // Makes the entry's GL buffer from the records in scratch_ and binds it; the
    // caller counts its bytes.
    void make_buffer(entry& e);
    // Marks the entry drawn in this pass, last among those of its size.
    void note_drawn(entry& e);
    // Forgets (without deleting) the buffers of a context that is gone.
    void follow_context();
    // Deletes the least recently drawn buffers (never `keep`) while over the budget.
    void trim(std::uint64_t keep);

    std::unordered_map<std::uint64_t, entry> buffers_;
    // The keys of the buffers of each size, least recently drawn first: a new key finds
    // the buffer it takes over at the front of its size's list, where looking through
    // every buffer made the first pass over a document of many small meshes (one
    // buffer each) grow with the square of their number.
    std::unordered_map<std::size_t, std::list<std::uint64_t>> drawn_order_;
    std::uint64_t spares_examined_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t pass_ = 0;
    unsigned long context_generation_ = 0;
    std::uint64_t bytes_handed_on_ = 0;
    // The quad corners' buffer and the quads it holds.
    unsigned int quad_corners_ = 0;
    std::size_t quad_corners_held_ = 0;
    // Where `fill` puts the records, kept from fill to fill.
    records scratch_;
};

} // namespace pelarn
