/*
 * Decides whether an image size is within the renderer's limits, shrinks one that is not, and
 * words the reason for a refusal.
 */
#include "rendering/render_size_limit.h"

#include <algorithm>
#include <cmath>

namespace pelarn {

bool render_size_limit::fits(int width, int height)
{
    if (width < 0 || height < 0 || width > max_side || height > max_side) return false;
    return static_cast<long long>(width) * height <= max_pixels;
}

wxSize render_size_limit::clamp(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (fits(width, height)) return wxSize(width, height);
    // One scale for both sides keeps the picture's shape; each limit gives one bound.
    const double w = width;
    const double h = height;
    double scale = std::min(max_side / w, max_side / h);
    // Area grows with the square of the scale, hence the root: 20000 x 5000 gets min(0.5, 0.316)
    // and comes out as 6324 x 1581. A zero side divides to infinity, so the other side's bound
    // decides.
    scale = std::min(scale, std::sqrt(max_pixels / (w * h)));
    // The floor of a very thin side can be 0, so 20000 x 1 becomes 10000 x 1.
    int new_width = std::max(1, static_cast<int>(std::floor(w * scale)));
    int new_height = std::max(1, static_cast<int>(std::floor(h * scale)));
    new_width = std::min(new_width, max_side);
    new_height = std::min(new_height, max_side);
    // Rounding may leave the product a pixel row above the limit.
    while (static_cast<long long>(new_width) * new_height > max_pixels) {
        if (new_width >= new_height)
            --new_width;
        else
            --new_height;
    }
    return wxSize(new_width, new_height);
}

std::string render_size_limit::refusal(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " is above the renderer's limit of " +
           std::to_string(max_side) + " pixels a side and " + std::to_string(max_pixels) + " pixels";
}

} // namespace pelarn
