// What the leaving out of points, lines and faces that change no pixel
// (`drawn_pixel_coverage`) found for one draw call of a display pass, kept for later
// passes that make the same call over the same pixels: a frame of a view whose data and
// camera did not change (every view of a four-view layout, after each edit that
// changes another view or nothing the view shows) then tests nothing again.
//
// The rule it keeps: a result is used only for a call with the same inputs. A call
// names its records by key (a key names one set of records for good), its projection by
// clip matrix and viewport size, its state by kind, layer and point size or line width,
// and what was drawn before it in the pass by the coverage's bounds signature (lines
// and faces, which read them) or by asking for a fresh run (points, which read no
// bound); its element lists are compared whole, which costs far less than testing the
// elements again. A result for lines or faces also holds wherever no pixel's stencil
// bound is higher now than it was then: what failed the stencil test everywhere still
// does, and what was drawn changes at most no pixel (so a selection change, which
// moves points from one colour's run to another's over the same pixels, leaves the
// views' lines and faces as they were found).
//
// After a move of some vertices the records come with a new key, but most results
// still hold: a result of the same call over the records the new ones were patched
// from is taken over (`take_over`) and brought up to date by the caller, which tests
// again only the blocks of lines and faces that hold a changed record or read a pixel
// whose bound rose (the blocks' notes say which pixels each read), and keeps the
// others' results; of points it keeps those it kept, the moved ones and those whose
// squares may touch where a moved one's square was.
//
// The choice that is not obvious: one table for every view, let go by age, so the
// calls of the four views of a layout all stay; calls of few elements are not kept,
// since testing them again costs less than looking them up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/view/drawn_pixel_coverage.h"

namespace pelarn {

class left_out_memo {
public:
    static constexpr std::size_t capacity = 32;
    // Calls of fewer points, lines or faces are tested each time.
    static constexpr std::size_t min_elements = 1024;

    // What a call's result depends on besides its element lists.
    struct call {
        int kind = 0;
        std::uint64_t key = 0;
        float matrix[16] = {};
        int width = 0;
        int height = 0;
        int layer = 0;
        // The point size or line width, 0 for faces.
        float size = 0.0f;
        std::uint64_t bounds = 0;
        bool operator==(const call& o) const;
    };
    // What the test of one block of elements tested together read and found: lines in
    // runs of the call's list, faces by the blocks of records of their buffer.
    struct block_note {
        // The window pixels the block's tests read, inclusive (none when x0 > x1); when
        // not known, the block is tested again after any change.
        bool known = false;
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        // Lines: where the block's kept indices end in kept_indices.
        std::uint32_t kept_end = 0;
        // Faces: the highest stencil bound under a face of the block left out (-1 for none).
        int highest = -1;
    };
    // What it found: the indices kept (points, lines) or the ranges of records kept
    // (faces), how many elements it left out, the highest stencil bound under a face
    // left out (-1 for none), what a run of points did to the coverage, and per block of
    // lines or faces what its test read.
    struct result {
        std::vector<unsigned int> kept_indices;
        std::vector<int> kept_firsts;
        std::vector<int> kept_counts;
        std::uint64_t left_out = 0;
        int highest = -1;
        drawn_pixel_coverage::run_effect effect;
        std::vector<block_note> blocks;
    };

    static left_out_memo& instance();

    // The result of a call with these inputs and elements (indices, or ranges of
    // records as firsts and counts), or null. `coverage`, for calls that read the
    // stencil bounds: a result found over bounds no lower anywhere holds too.
    const result* find(const call& c, const std::vector<unsigned int>& indices, const std::vector<int>& firsts,
                       const std::vector<int>& counts, const drawn_pixel_coverage* coverage = nullptr);
    // A cleared result for a call with these inputs and elements, to be filled: it
    // takes the place of the one used longest ago. `coverage` as for find.
    result& store(const call& c, const std::vector<unsigned int>& indices, const std::vector<int>& firsts,
                  const std::vector<int>& counts, const drawn_pixel_coverage* coverage = nullptr);

    // The result of the same call over the records of `from_key`, which those of `c.key`
    // were made from by changing a few (a move), or null. It passes to `c` and the
    // coverage's bounds now (`coverage` as for find), `earlier` receives the bounds it was
    // found over, and it is found no more until the caller, having brought it up to
    // date, hands it to `keep`.
    result* take_over(const call& c, std::uint64_t from_key, const std::vector<unsigned int>& indices,
                      const std::vector<int>& firsts, const std::vector<int>& counts,
                      const drawn_pixel_coverage* coverage, std::vector<std::uint8_t>& earlier);
    // A result taken over is up to date: found from now on.
    void keep(const result& r);
    // The result of a call of points with the same inputs whose indices were these and
    // at most `most` more (a selection change takes a few points out of a colour's run
    // into another's), or null; `removed` receives those others, in the run's order.
    const result* find_wider(const call& c, const std::vector<unsigned int>& indices, std::size_t most,
                             std::vector<unsigned int>& removed);

private:
    struct entry {
        bool made = false;
        call c;
        std::vector<unsigned int> indices;
        std::vector<int> firsts;
        std::vector<int> counts;
        // The stencil bounds the result was found over (empty for calls that read none).
        std::vector<std::uint8_t> bounds;
        result r;
        std::uint64_t used = 0;
    };
    std::vector<entry> entries_ = std::vector<entry>(capacity);
    std::uint64_t uses_ = 0;
};

} // namespace pelarn
