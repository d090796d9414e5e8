/*
 * Collects marked pixels and answers whether a box holds one from a table of summed counts, so a
 * question costs the same however many marks lie inside the window. start comes first, since the
 * stored pixel indices depend on its width, and it drops earlier marks. Each mark inside grows a
 * bounding box and outdates the table, which any_in rebuilds when it next needs it. Marks outside
 * go to a short list, scanned one by one.
 */
#include "models/view/pixel_marks.h"

#include <algorithm>

namespace pelarn {

void pixel_marks::start(int width, int height)
{
    // A negative side becomes 0, and with a side of 0 every mark counts as outside.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    x0_ = y0_ = 0;
    x1_ = y1_ = -1;
    marked_.clear();
    outside_.clear();
    everywhere_ = false;
    sums_made_ = false;
}

void pixel_marks::mark(int x, int y)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        // Two ints per mark: 64 marks are listed, and the 65th makes every non-empty box answer
        // true until the next start.
        if (outside_.size() / 2 >= most_outside)
            everywhere_ = true;
        else
            outside_.insert(outside_.end(), {x, y});
        return;
    }
    if (!any()) {
        x0_ = x1_ = x;
        y0_ = y1_ = y;
    } else {
        x0_ = std::min(x0_, x);
        x1_ = std::max(x1_, x);
        y0_ = std::min(y0_, y);
        y1_ = std::max(y1_, y);
    }
    marked_.push_back(static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(width_) + static_cast<std::uint32_t>(x));
    sums_made_ = false;
}

bool pixel_marks::mark_risen(const std::vector<std::uint8_t>& now, const std::vector<std::uint8_t>& earlier)
{
    const std::size_t n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (now.size() != n || earlier.size() != n) return false;
    // A chunk at a time, in a loop the compiler can widen: bounds rarely rise, and only
    // where a point moved.
    constexpr std::size_t chunk = 64;
    for (std::size_t start = 0; start < n; start += chunk) {
        const std::size_t end = std::min(n, start + chunk);
        std::uint8_t higher = 0;
        for (std::size_t i = start; i < end; ++i) higher |= static_cast<std::uint8_t>(now[i] > earlier[i]);
        if (!higher) continue;
        for (std::size_t i = start; i < end; ++i)
            if (now[i] > earlier[i])
                mark(static_cast<int>(i % static_cast<std::size_t>(width_)), static_cast<int>(i / static_cast<std::size_t>(width_)));
    }
    return true;
}

void pixel_marks::make_sums() const
{
    const int w = x1_ - x0_ + 1, h = y1_ - y0_ + 1;
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    sums_.assign(stride * (static_cast<std::size_t>(h) + 1), 0);
    for (const std::uint32_t k : marked_) {
        const int x = static_cast<int>(k % static_cast<std::uint32_t>(width_)) - x0_;
        const int y = static_cast<int>(k / static_cast<std::uint32_t>(width_)) - y0_;
        // Set, not added, so a pixel marked twice counts once. Row 0 and column 0 stay zero, which
        // spares boxes at the edge a special case.
        sums_[(static_cast<std::size_t>(y) + 1) * stride + static_cast<std::size_t>(x) + 1] = 1;
    }
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
            sums_[i] += sums_[i - 1] + sums_[i - stride] - sums_[i - stride - 1];
        }
    sums_made_ = true;
}

bool pixel_marks::any_in(int x0, int y0, int x1, int y1) const
{
    if (x0 > x1 || y0 > y1) return false;
    if (everywhere_) return true;
    for (std::size_t i = 0; i < outside_.size(); i += 2)
        if (outside_[i] >= x0 && outside_[i] <= x1 && outside_[i + 1] >= y0 && outside_[i + 1] <= y1) return true;
    // With no mark inside the window x1_ is -1, so the box comes out empty and no table is made.
    x0 = std::max(x0, x0_);
    y0 = std::max(y0, y0_);
    x1 = std::min(x1, x1_);
    y1 = std::min(y1, y1_);
    if (x0 > x1 || y0 > y1) return false;
    if (!sums_made_) make_sums();
    const std::size_t stride = static_cast<std::size_t>(x1_ - x0_ + 2);
    const auto at = [&](int x, int y) {
        return sums_[static_cast<std::size_t>(y - y0_) * stride + static_cast<std::size_t>(x - x0_)];
    };
    // With marks at (5, 3) and (7, 4), the box [6, 9] x [0, 4] is cut to [6, 7] x [3, 4] and gives
    // 2 - 1 - 0 + 0 = 1.
    return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0) > 0;
}

} // namespace pelarn
