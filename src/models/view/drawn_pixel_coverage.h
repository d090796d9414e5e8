// What one display pass of a model view is known to have left in each pixel, so that
// points and lines that cannot change any pixel are not handed to the renderer at all.
//
// The rule it keeps: a primitive is left out only when drawing it would change no
// colour, depth or stencil value. Two facts make that decidable without reading back:
// - Every primitive of a pass is stencil-tested "layer <= stored" and replaces the
//   stored value with its layer, so stored values never grow during a pass. A map of
//   upper bounds, lowered under the pixels of points, stays true whatever else is
//   drawn; a primitive whose every pixel is bounded below its layer fails the stencil
//   test everywhere and writes nothing.
// - A point of odd size drawn without depth test or blending writes its colour and
//   layer into a square of whole pixels around the pixel its centre falls in. A point
//   whose every pixel was last written by points of the same colour and layer, with
//   nothing else drawn since, writes what is already there.
//
// Within a run of one colour the order of the points changes nothing, so a run keeps
// one point per pixel cell, and of those only the ones whose square other kept squares
// do not cover already; a point near a pixel edge is left out only when every square
// it may turn out to have is covered.
//
// The choices that are not obvious: positions within `boundary_margin` of a pixel edge
// or near the edge of the view volume are never relied on (rounding of the renderer
// could put their square one pixel over); such a point is drawn and the pixels it may
// touch are forgotten. A line may touch any pixel whose centre lies within
// `line_reach` pixels of its end points' box, which covers the renderer's line rules
// with room to spare (the boxes are tested through summed counts per stencil level,
// since most lines and faces of a dense mesh are tested); a polygon touches only pixels whose centre is inside it, so
// inside its corners' box (widened by `area_margin` against rounding). Everything is
// in window pixels, y up, as GL counts them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarn {

class drawn_pixel_coverage {
public:
    // Fractions of a pixel.
    static constexpr float boundary_margin = 1.0f / 32.0f;
    static constexpr float line_reach = 1.5f;
    static constexpr float area_margin = 1.0f / 16.0f;
    // Lines and polygons whose box of pixels is larger are drawn without looking.
    static constexpr int max_box_pixels = 64;

    // Nothing known: every primitive is to be drawn.
    bool active() const { return width_ > 0; }
    // After a clear of a width x height window: the stencil holds 255 everywhere and no
    // pixel is known to hold a point's colour.
    void reset(int width, int height);
    // Back to knowing nothing (a pass that draws somewhere else).
    void deactivate() { width_ = height_ = 0; }

    // Something not tracked was drawn: no pixel is known to hold a point's colour any
    // more. (Stencil bounds stay true.)
    void forget_colors()
    {
        ++stamp_;
        stamp_written_ = false;
    }
    // The colour (RGBA), size and layer of the points that follow; a change starts a new
    // run, whose points never count as covering pixels written by an earlier run.
    void set_point_state(const float color[4], int size, int layer);

    // A point of the current run whose centre is at window position (x, y), inside
    // the view volume when `inside` is true. Returns false when drawing it would change
    // nothing; otherwise records what it leaves behind and returns true.
    bool add_point(float x, float y, bool inside);
    // A point in window coordinates, and whether the view volume keeps it.
    struct window_point {
        float x;
        float y;
        bool inside;
    };
    // What a run of points did to what is known: the pixels of its kept squares (their
    // stencil bounds lowered to its layer) and those left holding its colour; `valid`
    // when the run was reduced as a whole and its effect can be done again.
    struct run_effect {
        bool valid = false;
        std::vector<std::uint32_t> squares;
        std::vector<std::uint32_t> owned;
        // Stands for `squares` in bounds_signature.
        std::uint64_t hash = 0;
        // Cleared in place: the arrays keep their pages from the last run.
        void clear()
        {
            valid = false;
            squares.clear();
            owned.clear();
            hash = 0;
        }
    };
    // A run of points of the current state, whose order among themselves changes
    // nothing (one colour and layer, no depth test): sets `keep` (one entry per point)
    // to the points that must be drawn for the run to paint every pixel all of them
    // would, and records what the run leaves (into `effect` too when given).
    void add_point_run(const std::vector<window_point>& points, std::vector<unsigned char>& keep,
                       run_effect* effect = nullptr);
    // Records what the points of a run of the current state leave when all of them are
    // drawn (into `effect` too when given), without leaving any out: for points the
    // caller knows to paint every pixel the whole run would (a run reduced before and
    // brought up to date after a move), so the run's squares and colour are as a
    // reduction would have left them.
    void add_kept_run(const std::vector<window_point>& points, run_effect* effect = nullptr);
    // Of points all to be drawn in a fresh run of the current state, leaves out (clears
    // `keep` of) those marked in `candidate` whose squares the others cover, as
    // add_point_run leaves points out; the others stay kept. Changes nothing known.
    void reduce_candidates(const std::vector<window_point>& points, const std::vector<unsigned char>& candidate,
                           std::vector<unsigned char>& keep);
    // True while no pixel holds the current run's colour: a run of points added now
    // keeps the same points and leaves the same whatever was drawn before it in the
    // pass (it reads no stencil bound, it only lowers them).
    bool run_fresh() const { return !stamp_written_; }
    // Does again, in a fresh run of the same state and window, what the run noted in
    // `effect` did: a later pass that gives the same points need not reduce them again.
    void repeat_run(const run_effect& effect);
    // Stands for the stencil bounds: passes over a window of the same size with the same
    // value hold the same bounds (every change since the reset enters it, as what was
    // lowered and to which layer, or as a value of its own when not noted).
    std::uint64_t bounds_signature() const { return bounds_signature_; }
    // The stencil bounds of every pixel, rows from the bottom.
    const std::vector<std::uint8_t>& stencil_bounds() const { return stencil_bound_; }
    // True when no pixel's bound is higher now than in `earlier` (bounds of a window of
    // the same size): whatever was found to fail the stencil test everywhere then
    // fails it now.
    bool bounds_within(const std::vector<std::uint8_t>& earlier) const;
    // False when a line of width 1 between these window positions, in `layer`, fails
    // the stencil test at every pixel it may touch.
    bool line_reaches(float ax, float ay, float bx, float by, int layer) const;
    // False when a polygon with corners inside this box of window positions, in
    // `layer`, fails the stencil test at every pixel whose centre lies in the box; then
    // `highest` is the highest stencil bound among those pixels.
    bool area_reaches(float x0, float y0, float x1, float y1, int layer, int& highest) const;
    // The same for a box of any size that holds many primitives at once (the window
    // positions of a block of them): false when every one of them would fail the
    // stencil test everywhere; `highest` as above, for all of them.
    bool block_reaches(float x0, float y0, float x1, float y1, int layer, int& highest) const
    {
        return box_reaches(x0, y0, x1, y1, layer, &highest, false);
    }
    // line_reaches for a block of lines: the box around all their end points.
    bool lines_reach(float x0, float y0, float x1, float y1, int layer) const
    {
        return box_reaches(x0 - line_reach, y0 - line_reach, x1 + line_reach, y1 + line_reach, layer, nullptr, false);
    }

    // The pixels whose bounds a test of this box of window positions reads, those of
    // the window among them (inclusive, not clamped to the window; none when x0 > x1
    // or y0 > y1), for a later pass that asks whether any of them changed; false when
    // the box's positions are not usable, so that a test of it reaches without reading
    // a pixel.
    bool pixels_read(float x0, float y0, float x1, float y1, int& px0, int& py0, int& px1, int& py1) const;

    // The known upper bound of the stencil value at a pixel.
    int stencil_bound(int x, int y) const { return stencil_bound_[index(x, y)]; }

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
    // The first and last pixel of the square of `size` around `centre`; false when the
    // centre is too near a pixel edge to be sure which pixels those are.
    static bool sure_span(float centre, int size, int& first, int& last);
    // Forgets the colours of every pixel a point of `size` at (x, y) may touch.
    void forget_around(float x, float y, int size);
    // area_reaches, with `highest` looked for only when asked, and boxes larger than
    // max_box_pixels taken as reaching when `limited`.
    bool box_reaches(float x0, float y0, float x1, float y1, int layer, int* highest, bool limited) const;
    // The pixels of the window box [x0, x1] x [y0, y1] (inclusive, clamped to the
    // window, not empty) whose stencil bound is `level` or more.
    int count_at_least(int level, int x0, int y0, int x1, int y1) const
    {
        std::vector<int>& sums = at_least_sums_[static_cast<std::size_t>(level)];
        if (sums.empty()) make_sums(level);
        const std::size_t stride = static_cast<std::size_t>(width_) + 1;
        return sums[(y1 + 1) * stride + x1 + 1] - sums[y0 * stride + x1 + 1] - sums[(y1 + 1) * stride + x0] +
               sums[y0 * stride + x0];
    }
    void make_sums(int level) const;
    // The pixel cells (first, last) a point's centre may fall in along one axis: one
    // cell, or two when it is within the margin of their common edge. (Inline: every
    // point of a dense mesh comes here.)
    static void candidate_cells(float centre, int& first, int& last)
    {
        // floor without the library call, for positions within coverage_far_outside.
        const int i = static_cast<int>(centre);
        const int cell = static_cast<float>(i) > centre ? i - 1 : i;
        const float fraction = centre - static_cast<float>(cell);
        first = last = cell;
        if (fraction < boundary_margin) --first;
        if (fraction > 1.0f - boundary_margin) ++last;
    }
    // Calls f(index) for the pixels of the window in [x0, x1] x [y0, y1].
    template <class F>
    void for_pixels(int x0, int y0, int x1, int y1, F f) const;

    int width_ = 0;
    int height_ = 0;
    // The state of the current run of points.
    float color_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int size_ = 1;
    int layer_ = 255;
    bool run_known_ = false;
    // Some pixel holds the current stamp.
    bool stamp_written_ = false;
    std::uint64_t bounds_signature_ = 0;
    // Enters a change of the bounds into bounds_signature_.
    void sign_bounds(std::uint64_t change);
    // Lowers the bounds of `pixels` to the current layer; true when any was higher.
    bool lower_bounds(const std::vector<std::uint32_t>& pixels);
    // Gives the current run the square of `half` around pixel (cx, cy): its pixels
    // stamped, added to `squares` and to the run's hash.
    void own_square(int cx, int cy, int half, std::vector<std::uint32_t>& squares, std::uint64_t& hash);
    // Once a run's squares are all owned: their bounds lowered to the run's layer and
    // the change signed.
    void settle_owned_squares(const std::vector<std::uint32_t>& squares, std::uint64_t hash);
    // Whether the run's points paint known squares (an odd size, the run's state known):
    // otherwise each point is added on its own.
    bool squares_known() const { return active() && run_known_ && size_ % 2 == 1 && size_ >= 1; }
    // Marks `effect`, whose squares the run filled, as what the run left.
    void finish_effect(run_effect& effect, std::uint64_t hash) const;
    // The run that last wrote each pixel's colour; 0 for none known.
    std::uint32_t stamp_ = 1;
    std::vector<std::uint32_t> owner_;
    // Per pixel, while a run is reduced: how many of its kept squares cover it.
    std::vector<std::uint16_t> cover_;
    std::vector<std::size_t> covered_;
    // Working arrays of add_point_run, kept from run to run: the sure points standing
    // for their cells, the points near a pixel edge, and per point whether its square
    // is known.
    std::vector<std::size_t> run_cells_;
    std::vector<std::size_t> run_unsure_;
    std::vector<std::uint32_t> run_squares_;
    std::vector<unsigned char> run_sure_;
    // Per pixel, in reduce_candidates: how many squares of the points kept cover it.
    std::vector<int> square_counts_;
    std::vector<std::uint8_t> stencil_bound_;
    // Which stencil bounds occur in the window.
    bool level_used_[256] = {};
    // Summed counts of the pixels whose bound is at least a level, (width + 1) x
    // (height + 1) each, made when first asked for and dropped when a bound changes:
    // every test of a box then costs four reads whatever its size.
    mutable std::vector<std::vector<int>> at_least_sums_ = std::vector<std::vector<int>>(256);
};

} // namespace pelarn
