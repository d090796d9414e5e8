// Marks on some pixels of a window, asked about box by box: which tests of a display
// pass read a pixel whose stencil bound rose, or where a moved point was, since a
// result was found (see left_out_memo).
//
// The rule it keeps: a box holds a mark exactly when one of its pixels is marked (or,
// past `most_outside` marks outside the window, every box does); the counts behind the
// answer cover only the box around the marks inside the window, so a few marks cost
// little however large the window. Pixels outside the window count too, since a box
// of window positions may reach past its edges.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarn {

class pixel_marks {
public:
    // Marks outside the window looked at one by one; beyond that every box holds one.
    static constexpr std::size_t most_outside = 64;

    // No pixel of a width x height window marked.
    void start(int width, int height);
    // Marks pixel (x, y), inside the window or not.
    void mark(int x, int y);
    // Marks every pixel whose value in `now` is higher than in `earlier` (one byte per
    // pixel, rows from the bottom, both of the window's size); false when the sizes
    // differ (nothing is marked then).
    bool mark_risen(const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>& earlier);
    bool any() const { return x0_ <= x1_ || !outside_.empty() || everywhere_; }
    // True when a pixel of [x0, x1] x [y0, y1] (inclusive) is marked.
    bool any_in(int x0, int y0, int x1, int y1) const;

private:
    void make_sums() const;
    int width_ = 0;
    int height_ = 0;
    // The box around every mark (empty while x0_ > x1_).
    int x0_ = 0, y0_ = 0, x1_ = -1, y1_ = -1;
    std::vector<std::uint32_t> marked_;
    // Marks outside the window, x and y in turn.
    std::vector<int> outside_;
    bool everywhere_ = false;
    // Summed counts of the marks over the box around them, (w + 1) x (h + 1), made when
    // first asked for.
    mutable bool sums_made_ = false;
    mutable std::vector<int> sums_;
};

} // namespace pelarn
