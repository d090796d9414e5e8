/*
 * Keeps, for each window pixel, the run of points that last painted it (owner_, compared with
 * stamp_) and an upper bound of its stencil value. reset opens a pass and set_point_state opens a
 * run by moving the stamp on; the point methods then stamp pixels and lower bounds, and say which
 * points need no drawing. Line and box tests read only the bounds, through summed tables built on
 * first use and dropped when a bound falls. What a run did can be noted in a run_effect and done
 * again by repeat_run, and a signature of the changes lets passes compare their bounds.
 */
#include "models/view/drawn_pixel_coverage.h"

#include <algorithm>
#include <cmath>

namespace pelarn {

namespace {

// Window positions this far out are outside any window; it keeps the casts to int defined.
constexpr float coverage_far_outside = 1.0e6f;

// floor and ceil of positions within coverage_far_outside, without the library calls
// (the build targets processors without a rounding instruction).
int coverage_floor(float v)
{
    // The cast cuts toward zero, so only negative fractions need the step down: -0.25 casts to 0,
    // which is above it, and gives -1, while 2.75 stays 2.
    const int i = static_cast<int>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

int coverage_ceil(float v)
{
    const int i = static_cast<int>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
}

bool coverage_position_usable(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < coverage_far_outside &&
           std::fabs(y) < coverage_far_outside;
}

} // namespace

void drawn_pixel_coverage::reset(int width, int height)
{
    // An empty window leaves the map inactive, and the point and box tests then answer that
    // everything is to be drawn.
    if (width <= 0 || height <= 0) {
        deactivate();
        return;
    }
    width_ = width;
    height_ = height;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Owner 0 differs from the stamp 1 set below, so no pixel counts as painted yet.
    owner_.assign(n, 0);
    cover_.assign(n, 0);
    stencil_bound_.assign(n, 255);
    stamp_ = 1;
    run_known_ = false;
    stamp_written_ = false;
    bounds_signature_ = 0;
    std::fill(std::begin(level_used_), std::end(level_used_), false);
    // A mark means that the level may occur: marks are set as bounds fall and are taken back only
    // here, even if the last pixel of a level has since been lowered.
    level_used_[255] = true;
    for (std::vector<int>& sums : at_least_sums_) sums.clear();
}

void drawn_pixel_coverage::set_point_state(const float color[4], int size, int layer)
{
    // Giving the same state again keeps the stamp, so pixels these points have already painted go
    // on counting.
    if (run_known_ && std::equal(color, color + 4, color_) && size == size_ && layer == layer_) return;
    std::copy_n(color, 4, color_);
    size_ = size;
    layer_ = layer;
    run_known_ = true;
    // One step makes the marks of the earlier run stale across the whole window without touching
    // owner_.
    ++stamp_;
    stamp_written_ = false;
}

void drawn_pixel_coverage::sign_bounds(std::uint64_t change)
{
    // Each change is folded into the value left by those before it, so their order counts as well
    // as their content.
    bounds_signature_ = (bounds_signature_ ^ change) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
}

bool drawn_pixel_coverage::lower_bounds(const std::vector<std::uint32_t>& pixels)
{
    // Bounds are bytes, so the layer is clamped first: 300 is stored as 255 and -5 as 0.
    const std::uint8_t layer = static_cast<std::uint8_t>(std::clamp(layer_, 0, 255));
    bool lowered = false;
    for (const std::uint32_t k : pixels)
        if (stencil_bound_[k] > layer) {
            stencil_bound_[k] = layer;
            lowered = true;
        }
    // The tables count pixels by level, so one lowered bound makes them stale; a run that lowers
    // nothing leaves them in use.
    if (lowered) {
        level_used_[layer] = true;
        for (std::vector<int>& sums : at_least_sums_) sums.clear();
    }
    return lowered;
}

bool drawn_pixel_coverage::bounds_within(const std::vector<std::uint8_t>& earlier) const
{
    if (earlier.size() != stencil_bound_.size()) return false;
    // No early exit: a plain loop over the window the compiler can widen.
    std::uint8_t higher = 0;
    for (std::size_t i = 0; i < earlier.size(); ++i)
        higher |= static_cast<std::uint8_t>(stencil_bound_[i] > earlier[i]);
    return higher == 0;
}

void drawn_pixel_coverage::repeat_run(const run_effect& effect)
{
    if (effect.squares.empty()) return;
    settle_owned_squares(effect.squares, effect.hash);
    // Only the owned pixels are stamped, not all of the squares: the others were forgotten at the
    // end of the noted run and must not count as painted.
    for (const std::uint32_t k : effect.owned) owner_[k] = stamp_;
}

bool drawn_pixel_coverage::sure_span(float centre, int size, int& first, int& last)
{
    // With size 5, a centre at 10.4 lies in cell 10 and spans 8 to 12; at 10.98 the fraction is
    // above 1 - 1/32 and the span is refused.
    const int cell = coverage_floor(centre);
    const float fraction = centre - static_cast<float>(cell);
    if (fraction < boundary_margin || fraction > 1.0f - boundary_margin) return false;
    first = cell - size / 2;
    last = cell + size / 2;
    return true;
}

void drawn_pixel_coverage::forget_around(float x, float y, int size)
{
    if (!coverage_position_usable(x, y)) {
        forget_colors();
        return;
    }
    // One pixel more than half the size takes in a square that may land one cell over: size 5 at
    // 10.4 reaches 3.5 and clears 6 to 14. Only owners are cleared; the stencil bounds stay true,
    // since stored values never grow.
    const float reach = static_cast<float>(size) / 2.0f + 1.0f;
    const int x0 = std::max(0, coverage_floor(x - reach));
    const int x1 = std::min(width_ - 1, coverage_ceil(x + reach));
    const int y0 = std::max(0, coverage_floor(y - reach));
    const int y1 = std::min(height_ - 1, coverage_ceil(y + reach));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) owner_[index(px, py)] = 0;
}

bool drawn_pixel_coverage::add_point(float x, float y, bool inside)
{
    if (!active()) return true;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Only an odd square around a sure pixel, of a point the view volume keeps, is known.
    if (!run_known_ || !inside || size_ % 2 == 0 || size_ < 1 || !coverage_position_usable(x, y) ||
        !sure_span(x, size_, x0, x1) || !sure_span(y, size_, y0, y1)) {
        forget_around(x, y, size_);
        return true;
    }
    // Pixels outside the window do not exist: only those inside count.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    // A square wholly outside the window is still handed on for drawing, but there is nothing to
    // record.
    if (x0 > x1 || y0 > y1) return true;
    bool all_written = true;
    for (int py = y0; py <= y1 && all_written; ++py)
        for (int px = x0; px <= x1; ++px)
            if (owner_[index(px, py)] != stamp_) {
                all_written = false;
                break;
            }
    // The stamp is proof enough without reading the stencil bound, because a pixel that gets it
    // also has its bound lowered to the layer. With size 3, points at (5.5, 5.5) and (5.6, 5.4)
    // share the square 4 to 6, so the second returns false.
    if (all_written) return false;
    const std::uint8_t layer = static_cast<std::uint8_t>(std::clamp(layer_, 0, 255));
    bool lowered = false;
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            const std::size_t i = index(px, py);
            // The stamp is set even where the bound lies below the layer: whether the point passes
            // or fails the stencil test there, a later one of the same run fares the same.
            owner_[i] = stamp_;
            if (stencil_bound_[i] > layer) {
                stencil_bound_[i] = layer;
                lowered = true;
            }
        }
    stamp_written_ = true;
    if (lowered) {
        level_used_[layer] = true;
        for (std::vector<int>& sums : at_least_sums_) sums.clear();
        // Not noted: a value no other change has.
        static std::uint64_t unnoted = 0;
        // The counter is static and so shared by all coverage objects: points added singly in two
        // passes sign differently even when they lower the same pixels.
        sign_bounds(0x8000000000000000ull | ++unnoted);
    }
    return true;
}

template <class F>
void drawn_pixel_coverage::for_pixels(int x0, int y0, int x1, int y1, F f) const
{
    // Clamping here lets callers pass squares that hang over the edge; for one wholly outside, f
    // is not called at all.
    for (int py = std::max(y0, 0); py <= std::min(y1, height_ - 1); ++py)
        for (int px = std::max(x0, 0); px <= std::min(x1, width_ - 1); ++px) f(index(px, py));
}

void drawn_pixel_coverage::own_square(int cx, int cy, int half, std::vector<std::uint32_t>& squares,
                                      std::uint64_t& hash)
{
    // A pixel shared by two squares enters the list and the hash twice, and the hash depends on
    // the order in which the squares come.
    for_pixels(cx - half, cy - half, cx + half, cy + half, [&](std::size_t k) {
        owner_[k] = stamp_;
        squares.push_back(static_cast<std::uint32_t>(k));
        hash = (hash ^ k) * 0x100000001b3ull;
    });
}

void drawn_pixel_coverage::settle_owned_squares(const std::vector<std::uint32_t>& squares, std::uint64_t hash)
{
    if (squares.empty()) return;
    lower_bounds(squares);
    // Signed even when no bound fell, so a run and its repetition enter the same value whatever
    // the bounds were before. The layer is mixed in because the same squares in another layer
    // leave other bounds.
    sign_bounds(hash ^ static_cast<std::uint64_t>(std::clamp(layer_, 0, 255)));
    stamp_written_ = true;
}

// Must come after the uncertain points have been forgotten, since it keeps as owned only the
// pixels that still bear the stamp.
void drawn_pixel_coverage::finish_effect(run_effect& effect, std::uint64_t hash) const
{
    effect.valid = true;
    effect.hash = hash;
    for (const std::uint32_t k : effect.squares)
        if (owner_[k] == stamp_) effect.owned.push_back(k);
}

void drawn_pixel_coverage::add_point_run(const std::vector<window_point>& points, std::vector<unsigned char>& keep,
                                         run_effect* effect)
{
    keep.assign(points.size(), 1);
    if (effect) effect->clear();
    // Without known squares the points are judged one by one, and the effect stays cleared and not
    // valid, so it can't pass for a run to repeat.
    if (!squares_known()) {
        for (std::size_t i = 0; i < points.size(); ++i) keep[i] = add_point(points[i].x, points[i].y, points[i].inside);
        return;
    }
    const int half = size_ / 2;
    // Sure points: the first of each cell stands for the cell; its square is counted.
    std::vector<std::size_t>& cells = run_cells_;
    std::vector<std::size_t>& unsure = run_unsure_;
    cells.clear();
    unsure.clear();
    run_sure_.assign(points.size(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const window_point& p = points[i];
        if (!p.inside || !coverage_position_usable(p.x, p.y)) continue;  // drawn, and forgotten below
        int x0, x1, y0, y1;
        candidate_cells(p.x, x0, x1);
        candidate_cells(p.y, y0, y1);
        if (x0 != x1 || y0 != y1) {
            unsure.push_back(i);
            continue;
        }
        run_sure_[i] = 1;
        // A cell outside the window has no pixel to stand for it: the point is drawn
        // and counts for nothing.
        if (x0 < 0 || y0 < 0 || x0 >= width_ || y0 >= height_) continue;
        const std::size_t cell = index(x0, y0);
        // The top bit of cover_ marks a cell as taken and the low 15 bits count squares, so both
        // fit one entry per pixel.
        if (cover_[cell] & 0x8000) {
            keep[i] = 0;  // another point of the run stands for this cell
            continue;
        }
        cover_[cell] |= 0x8000;
        covered_.push_back(cell);
        cells.push_back(i);
    }
    // The count of kept squares over each pixel (the low 15 bits).
    for (const std::size_t i : cells) {
        // Each cell adds one square, so a pixel's count is at most size x size, 25 for size 5,
        // which the low 15 bits must be able to hold.
        const int cx = coverage_floor(points[i].x), cy = coverage_floor(points[i].y);
        for_pixels(cx - half, cy - half, cx + half, cy + half, [this](std::size_t k) {
            if ((cover_[k] & 0x7fff) == 0 && !(cover_[k] & 0x8000)) covered_.push_back(k);
            ++cover_[k];
        });
    }
    const auto covered = [this](std::size_t k, int more) {
        return owner_[k] == stamp_ || static_cast<int>(cover_[k] & 0x7fff) >= more;
    };
    // A square whose every pixel another kept square (or this run's colour from
    // before) covers is left out.
    for (const std::size_t i : cells) {
        const int cx = coverage_floor(points[i].x), cy = coverage_floor(points[i].y);
        // A kept square counts itself, hence the 2. With size 3 and cells 4, 5 and 6 in one row,
        // the counts over pixels 3 to 7 are 1, 2, 3, 2, 1: the middle square is dropped and the
        // outer two stay.
        bool redundant = true;
        for_pixels(cx - half, cy - half, cx + half, cy + half,
                   [&](std::size_t k) { redundant = redundant && covered(k, 2); });
        if (!redundant) continue;
        keep[i] = 0;
        // Taken off at once, so that the next squares see it gone; otherwise two squares could
        // each be dropped on the strength of the other.
        for_pixels(cx - half, cy - half, cx + half, cy + half, [this](std::size_t k) { --cover_[k]; });
    }
    // A point near a pixel edge, when every square it may have is covered.
    for (const std::size_t i : unsure) {
        int x0, x1, y0, y1;
        candidate_cells(points[i].x, x0, x1);
        candidate_cells(points[i].y, y0, y1);
        bool redundant = true;
        // These points were not counted, so one cover is enough. With size 3, a centre at 10.98
        // may fall in cell 10 or 11, and 9 to 12 must be covered. If the range lies outside the
        // window no pixel objects, and the point is left out.
        for_pixels(x0 - half, y0 - half, x1 + half, y1 + half,
                   [&](std::size_t k) { redundant = redundant && covered(k, 1); });
        if (redundant) keep[i] = 0;
    }
    // What the run leaves: the kept squares in its colour and layer.
    std::vector<std::uint32_t>& squares = effect ? effect->squares : run_squares_;
    squares.clear();
    std::uint64_t hash = 0;
    for (const std::size_t i : cells) {
        if (!keep[i]) continue;
        const int cx = coverage_floor(points[i].x), cy = coverage_floor(points[i].y);
        own_square(cx, cy, half, squares, hash);
    }
    settle_owned_squares(squares, hash);
    // The next run relies on cover_ being zero everywhere; covered_ lists the touched pixels,
    // which spares a sweep of the window.
    for (const std::size_t k : covered_) cover_[k] = 0;
    covered_.clear();
    // Kept points of unknown squares: their pixels no longer hold a known colour.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (keep[i] && !run_sure_[i]) forget_around(points[i].x, points[i].y, size_);
    if (effect) finish_effect(*effect, hash);
}

void drawn_pixel_coverage::reduce_candidates(const std::vector<window_point>& points,
                                             const std::vector<unsigned char>& candidate,
                                             std::vector<unsigned char>& keep)
{
    keep.assign(points.size(), 1);
    if (!active() || !run_known_ || size_ % 2 == 0 || size_ < 1) return;
    const int half = size_ / 2;
    // resize leaves existing entries as they are, so this relies on the counts having been zeroed
    // at the end of the previous call.
    square_counts_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    covered_.clear();
    // The cell of a sure point inside the window, as add_point_run finds it.
    const auto sure_cell = [this](const window_point& p, int& cx, int& cy) {
        if (!p.inside || !coverage_position_usable(p.x, p.y)) return false;
        int x1, y1;
        candidate_cells(p.x, cx, x1);
        candidate_cells(p.y, cy, y1);
        return cx == x1 && cy == y1 && cx >= 0 && cy >= 0 && cx < width_ && cy < height_;
    };
    int cx = 0, cy = 0;
    for (const window_point& p : points)
        if (sure_cell(p, cx, cy))
            for_pixels(cx - half, cy - half, cx + half, cy + half, [this](std::size_t k) {
                // Points sharing a cell are each counted here, so a candidate with a twin in its
                // cell finds 2 everywhere and goes; of two candidate twins the later then finds
                // only what remains.
                if (square_counts_[k]++ == 0) covered_.push_back(k);
            });
    // A candidate's square that other kept squares cover is left out, in the run's order.
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!candidate[i] || !sure_cell(points[i], cx, cy)) continue;
        bool redundant = true;
        for_pixels(cx - half, cy - half, cx + half, cy + half,
                   [&](std::size_t k) { redundant = redundant && square_counts_[k] >= 2; });
        if (!redundant) continue;
        keep[i] = 0;
        for_pixels(cx - half, cy - half, cx + half, cy + half, [this](std::size_t k) { --square_counts_[k]; });
    }
    // A candidate near a pixel edge, when every square it may have is covered.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const window_point& p = points[i];
        if (!candidate[i] || !p.inside || !coverage_position_usable(p.x, p.y)) continue;
        int x0, x1, y0, y1;
        candidate_cells(p.x, x0, x1);
        candidate_cells(p.y, y0, y1);
        if (x0 == x1 && y0 == y1) continue;
        bool redundant = true;
        // owner_ is not consulted, in contrast to add_point_run: in a fresh run no pixel holds the
        // colour yet.
        for_pixels(x0 - half, y0 - half, x1 + half, y1 + half,
                   [&](std::size_t k) { redundant = redundant && square_counts_[k] >= 1; });
        if (redundant) keep[i] = 0;
    }
    for (const std::size_t k : covered_) square_counts_[k] = 0;
    covered_.clear();
}

void drawn_pixel_coverage::add_kept_run(const std::vector<window_point>& points, run_effect* effect)
{
    if (effect) effect->clear();
    if (!squares_known()) {
        // The answer is dropped because the caller draws these points in any case; only the
        // recording matters.
        for (const window_point& p : points) add_point(p.x, p.y, p.inside);
        return;
    }
    const int half = size_ / 2;
    // As add_point_run leaves a run: the squares of the sure points in its colour and
    // layer, and the pixels of the others forgotten.
    std::vector<std::uint32_t>& squares = effect ? effect->squares : run_squares_;
    squares.clear();
    std::uint64_t hash = 0;
    run_sure_.assign(points.size(), 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const window_point& p = points[i];
        if (!p.inside || !coverage_position_usable(p.x, p.y)) continue;
        int x0, x1, y0, y1;
        candidate_cells(p.x, x0, x1);
        candidate_cells(p.y, y0, y1);
        if (x0 != x1 || y0 != y1) continue;
        run_sure_[i] = 1;
        if (x0 < 0 || y0 < 0 || x0 >= width_ || y0 >= height_) continue;
        // Squares are owned in point order, as in add_point_run, so the points it kept, given in
        // the same order, yield the same squares and hash.
        own_square(x0, y0, half, squares, hash);
    }
    settle_owned_squares(squares, hash);
    // Forgetting has to follow the owning, or a sure square would stamp again the pixels an
    // uncertain point may touch.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!run_sure_[i]) forget_around(points[i].x, points[i].y, size_);
    if (effect) finish_effect(*effect, hash);
}

bool drawn_pixel_coverage::line_reaches(float ax, float ay, float bx, float by, int layer) const
{
    // A line from (10, 10) to (12, 10) gives the box 8.5 to 13.5 by 8.5 to 11.5, that is pixels 8
    // to 13 by 8 to 11: 24 of them, few enough to be looked at.
    return box_reaches(std::min(ax, bx) - line_reach, std::min(ay, by) - line_reach, std::max(ax, bx) + line_reach,
                       std::max(ay, by) + line_reach, layer, nullptr, true);
}

void drawn_pixel_coverage::make_sums(int level) const
{
    std::vector<int>& sums = at_least_sums_[static_cast<std::size_t>(level)];
    const std::size_t stride = static_cast<std::size_t>(width_) + 1;
    sums.assign(stride * (static_cast<std::size_t>(height_) + 1), 0);
    for (int y = 0; y < height_; ++y) {
        int row = 0;
        for (int x = 0; x < width_; ++x) {
            row += stencil_bound_[index(x, y)] >= level ? 1 : 0;
            // Each entry counts the pixels at this level or above in columns 0 to x and rows 0 to
            // y. The extra row and column of zeros let count_at_least subtract without testing for
            // the window's edge.
            sums[(y + 1) * stride + x + 1] = sums[y * stride + x + 1] + row;
        }
    }
}

bool drawn_pixel_coverage::area_reaches(float x0, float y0, float x1, float y1, int layer, int& highest) const
{
    return box_reaches(x0, y0, x1, y1, layer, &highest, true);
}

bool drawn_pixel_coverage::pixels_read(float x0, float y0, float x1, float y1, int& px0, int& py0, int& px1,
                                       int& py1) const
{
    if (!active() || !coverage_position_usable(x0, y0) || !coverage_position_usable(x1, y1)) return false;
    // Pixel k's centre is k + 0.5.
    px0 = coverage_ceil(x0 - 0.5f);
    // A narrow box may hold no pixel centre: 3.6 to 4.4 gives first 4 and last 3, which callers
    // read as none.
    px1 = coverage_floor(x1 - 0.5f);
    py0 = coverage_ceil(y0 - 0.5f);
    py1 = coverage_floor(y1 - 0.5f);
    return true;
}

bool drawn_pixel_coverage::box_reaches(float x0, float y0, float x1, float y1, int layer, int* highest,
                                       bool limited) const
{
    // Here true means that the box may reach a pixel, the answer that gets things drawn when
    // nothing can be proved.
    if (!active() || !coverage_position_usable(x0, y0) || !coverage_position_usable(x1, y1)) return true;
    // Pixel k's centre is k + 0.5 (as pixels_read counts them).
    const int px0 = coverage_ceil(x0 - 0.5f);
    const int px1 = coverage_floor(x1 - 0.5f);
    const int py0 = coverage_ceil(y0 - 0.5f);
    const int py1 = coverage_floor(y1 - 0.5f);
    // Widened before multiplying, since positions near the usable limit give a product beyond int.
    // The box is measured before it is clamped, so parts outside the window count toward the
    // limit.
    if (limited && static_cast<long long>(px1 - px0 + 1) * (py1 - py0 + 1) > max_box_pixels) return true;
    // The stencil reference is clamped to the stencil's range, as GL clamps it.
    layer = std::clamp(layer, 0, 255);
    if (highest) *highest = 0;
    const int cx0 = std::max(px0, 0), cx1 = std::min(px1, width_ - 1);
    const int cy0 = std::max(py0, 0), cy1 = std::min(py1, height_ - 1);
    // No pixel of the window in the box: nothing to reach.
    if (cx0 > cx1 || cy0 > cy1) return false;
    // One pixel bounded at the layer or above is enough to pass. Layer 0 therefore reaches any box
    // that holds a window pixel.
    if (count_at_least(layer, cx0, cy0, cx1, cy1) > 0) return true;
    if (!highest) return false;
    // The first level found going down is the highest bound: with bounds 3 and 7 under layer 10,
    // it stops at 7. If none is found the answer stays 0. `highest` has a meaning only when the
    // result is false.
    for (int level = layer - 1; level > 0; --level)
        if (level_used_[level] && count_at_least(level, cx0, cy0, cx1, cy1) > 0) {
            *highest = level;
            break;
        }
    return false;
}

} // namespace pelarn
