// The tests that leave out the retained points, lines and faces of a display pass that
// would change no pixel (`drawn_pixel_coverage`), apart from the drawing itself: the
// window positions of the records (record_projections), the tests of runs of points,
// of lines a block at a time and of faces a block of records at a time, and what the
// tests of a large call found (`left_out_memo`), taken over after a move of some
// records.
//
// The rule it keeps: a line or face is left out by its own window box and the stencil
// bounds under it, a point by the squares of the points of its run kept; so after a
// move only the blocks that hold a changed record, or read a pixel whose bound rose
// since, are tested again, and of a run of points only the moved ones and those whose
// squares may touch where a moved one's square was.
//
// The drawing context sets the view (clip matrix, viewport, layer) and hands over the
// states the coverage knows; it draws what is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/model_view_drawing.h"
#include "models/view/drawn_pixel_coverage.h"
#include "models/view/left_out_memo.h"
#include "models/view/pixel_marks.h"
#include "models/view/record_projections.h"
#include "models/view/retained_positions.h"

namespace pelarn {

class hidden_element_tests {
public:
    struct counts {
        std::uint64_t left_out = 0;
        std::uint64_t tested = 0;
        std::uint64_t drawn_again = 0;
    };
    // Counts since the start, for tests and benchmarks.
    static counts& counters();

    // Exchanges the working arrays with the ones kept between display passes (a dense
    // mesh fills megabytes of them in every pass).
    void swap_spares();

    drawn_pixel_coverage& coverage() { return work_.coverage; }
    // The product of projection and modelview (column-major, as GL keeps them).
    float* clip_matrix() { return clip_matrix_; }
    const float* clip_matrix() const { return clip_matrix_; }
    // x, y, width, height.
    int* viewport() { return viewport_; }
    const int* viewport() const { return viewport_; }
    void set_layer(int layer) { layer_ = layer; }

    // Window position (relative to the viewport) of a point given in model coordinates;
    // `inside` when the view volume keeps it with room to spare, `in_front` when it is
    // in front of the eye.
    void window_position(const float* p, float& x, float& y, bool& inside, bool& in_front) const;

    // The indices of a call of points (of `color`, size `size`) or of lines (width
    // `size`) among the retained records `kept` of `key` that may change a pixel.
    // std::out_of_range for an index beyond the records.
    const std::vector<unsigned int>& seen_indices(std::uint64_t key, const retained_positions& kept, int kind,
                                                  const std::vector<unsigned int>& indices, const float* color,
                                                  float size);
    // The ranges of whole faces of `per` records (kept_firsts, kept_counts) of a call
    // among the retained records `kept` of `key` that may change a pixel; returns the
    // highest stencil bound under a face left out (-1 for none).
    int seen_faces(std::uint64_t key, const retained_positions& kept, int kind, int per,
                   const std::vector<int>& firsts, const std::vector<int>& counts);
    // Every range of a call kept, untested.
    void keep_all_faces(const std::vector<int>& firsts, const std::vector<int>& counts);
    std::vector<int>& kept_firsts() { return work_.kept_firsts; }
    std::vector<int>& kept_counts() { return work_.kept_counts; }
    // Working arrays for a run of points the drawing context collected itself.
    std::vector<drawn_pixel_coverage::window_point>& run_points() { return work_.run_points; }
    std::vector<unsigned char>& run_keep() { return work_.run_keep; }

private:
    // The ranges of whole faces of `per` corners, among the retained records `kept`,
    // that may change a pixel; returns the highest stencil bound under a face left out
    // (-1 for none).
    // With `earlier`, a result of the same call over the records these were patched
    // from: only the faces in blocks that changed, or whose pixels' bounds rose (marked
    // in dirty_pixels), are tested, the others keep what it found. Notes each block's
    // test in face_block_notes when `note_blocks` (or `earlier`).
    int leave_out_covered_faces(const retained_positions& kept, int per, const std::vector<int>& firsts,
                                const std::vector<int>& counts, const left_out_memo::result* earlier,
                                bool note_blocks);
    // Tests the faces of `per` records starting at first, first + per, ... before `end`,
    // adding the kept to kept_firsts and kept_counts; returns the highest stencil bound
    // under one left out (-1 for none).
    int test_faces(const retained_positions& kept, int per, int first, int end);
    // Adds the records [first, first + count) to the kept ranges.
    void keep_faces(int first, int count);
    // The points of a run to draw after a move, from what was found for the positions
    // these were patched from (`before`, the points it kept, in the run's order): into
    // kept_indices and (their window positions) run_points, the points kept before that
    // did not move, and of the moved ones and those whose squares of `half` may touch
    // where a moved one's square was, those whose squares the others do not cover.
    // With `removed`, the points of a run that had these and those more, which are
    // treated as moved away from where they are, and no point moved.
    void keep_moved_points(const std::vector<unsigned int>& indices, const std::vector<unsigned int>& before,
                           const record_projection& projected, int half, const std::vector<unsigned int>* removed);
    // Tests the lines of indices [start, stop) of `indices` as one block, adding the kept
    // to kept_indices; returns what the block's test read.
    left_out_memo::block_note test_lines(const std::vector<unsigned int>& indices, std::size_t start,
                                         std::size_t stop, const std::vector<float>& xy,
                                         const std::vector<unsigned char>& flags, std::size_t records);
    // -1 when a face in block `block` of `kept` may reach a pixel; otherwise the
    // highest stencil bound under the block below the layer. Tested once per call of
    // leave_out_covered_faces.
    int block_left_out(const retained_positions& kept, std::size_t block);
    // The inputs of a call for left_out_memo: records, projection and state.
    left_out_memo::call memo_call(int kind, std::uint64_t key, float size, std::uint64_t bounds) const;

    float clip_matrix_[16] = {};
    int viewport_[4] = {0, 0, 0, 0};
    int layer_ = model_view_drawing::default_layer;
    // Whether the block notes of the current call are being written.
    bool noting_blocks_ = false;
    // The other working arrays of a display pass (a dense mesh fills megabytes of them
    // in every pass): exchanged whole with the ones kept between passes.
    struct pass_arrays {
        drawn_pixel_coverage coverage;
        std::vector<int> kept_firsts;
        std::vector<int> kept_counts;
        std::vector<unsigned int> kept_indices;
        // Per block of records: the stamp of the call that tested it, and its result.
        std::vector<std::uint32_t> block_tested;
        std::vector<int> block_result;
        std::uint32_t block_stamp = 0;
        // Per block of the current call: what its test read (see
        // left_out_memo::block_note), and for faces whether it is tested again.
        std::vector<left_out_memo::block_note> face_block_notes;
        std::vector<left_out_memo::block_note> line_block_notes;
        std::vector<unsigned char> block_dirty;
        // Per record, while the points of a run are brought up to date: whether it moved.
        std::vector<unsigned char> record_moved;
        // Per point of a run brought up to date after a move: whether it may be left out.
        std::vector<unsigned char> run_candidates;
        // While a run of points is brought up to date: the moved points' earlier pixels
        // (x and y in turn) and the records not kept before found near them.
        std::vector<int> moved_marks;
        std::vector<unsigned int> near_records;
        // After a selection change: the points a wider run had besides these, and those
        // of them it kept that are still in the run.
        std::vector<unsigned int> removed_points;
        std::vector<unsigned int> before_points;
        // The pixels whose bounds rose (or where a moved point was) since a result
        // taken over was found, and the bounds it was found over.
        pixel_marks dirty_pixels;
        std::vector<std::uint8_t> earlier_bounds;
        std::vector<drawn_pixel_coverage::window_point> run_points;
        std::vector<unsigned char> run_keep;
    };
    pass_arrays work_;
};

} // namespace pelarn
