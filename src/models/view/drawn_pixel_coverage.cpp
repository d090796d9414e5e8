#include "models/view/drawn_pixel_coverage.h"

#include <algorithm>
#include <cmath>

namespace pelarn {

namespace {

// Window positions this far out are outside any window; it keeps the casts to int defined.
constexpr float coverage_far_outside = 1.0e6f;

bool coverage_position_usable(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < coverage_far_outside &&
           std::fabs(y) < coverage_far_outside;
}

} // namespace

void drawn_pixel_coverage::reset(int width, int height)
{
    if (width <= 0 || height <= 0) {
        deactivate();
        return;
    }
    width_ = width;
    height_ = height;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    owner_.assign(n, 0);
    stencil_bound_.assign(n, 255);
    stamp_ = 1;
    run_known_ = false;
}

void drawn_pixel_coverage::set_point_state(const float color[4], int size, int layer)
{
    if (run_known_ && std::equal(color, color + 4, color_) && size == size_ && layer == layer_) return;
    std::copy_n(color, 4, color_);
    size_ = size;
    layer_ = layer;
    run_known_ = true;
    ++stamp_;
}

bool drawn_pixel_coverage::sure_span(float centre, int size, int& first, int& last)
{
    const float cell = std::floor(centre);
    const float fraction = centre - cell;
    if (fraction < boundary_margin || fraction > 1.0f - boundary_margin) return false;
    first = static_cast<int>(cell) - size / 2;
    last = static_cast<int>(cell) + size / 2;
    return true;
}

void drawn_pixel_coverage::forget_around(float x, float y, int size)
{
    if (!coverage_position_usable(x, y)) {
        forget_colors();
        return;
    }
    const float reach = static_cast<float>(size) / 2.0f + 1.0f;
    const int x0 = std::max(0, static_cast<int>(std::floor(x - reach)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(x + reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(y - reach)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(y + reach)));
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
    if (x0 > x1 || y0 > y1) return true;
    bool all_written = true;
    for (int py = y0; py <= y1 && all_written; ++py)
        for (int px = x0; px <= x1; ++px)
            if (owner_[index(px, py)] != stamp_) {
                all_written = false;
                break;
            }
    if (all_written) return false;
    const std::uint8_t layer = static_cast<std::uint8_t>(std::clamp(layer_, 0, 255));
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            const std::size_t i = index(px, py);
            owner_[i] = stamp_;
            stencil_bound_[i] = std::min(stencil_bound_[i], layer);
        }
    return true;
}

bool drawn_pixel_coverage::line_reaches(float ax, float ay, float bx, float by, int layer) const
{
    int highest = 0;
    return area_reaches(std::min(ax, bx) - line_reach, std::min(ay, by) - line_reach, std::max(ax, bx) + line_reach,
                        std::max(ay, by) + line_reach, layer, highest);
}

bool drawn_pixel_coverage::area_reaches(float x0, float y0, float x1, float y1, int layer, int& highest) const
{
    if (!active() || !coverage_position_usable(x0, y0) || !coverage_position_usable(x1, y1)) return true;
    // Pixel k's centre is k + 0.5.
    const int px0 = static_cast<int>(std::ceil(x0 - 0.5f));
    const int px1 = static_cast<int>(std::floor(x1 - 0.5f));
    const int py0 = static_cast<int>(std::ceil(y0 - 0.5f));
    const int py1 = static_cast<int>(std::floor(y1 - 0.5f));
    if (static_cast<long long>(px1 - px0 + 1) * (py1 - py0 + 1) > max_box_pixels) return true;
    // The stencil reference is clamped to the stencil's range, as GL clamps it.
    layer = std::clamp(layer, 0, 255);
    highest = 0;
    for (int py = std::max(py0, 0); py <= std::min(py1, height_ - 1); ++py)
        for (int px = std::max(px0, 0); px <= std::min(px1, width_ - 1); ++px) {
            const int bound = stencil_bound_[index(px, py)];
            if (bound >= layer) return true;
            highest = std::max(highest, bound);
        }
    return false;
}

} // namespace pelarn
