/*
 * Precomputes one half width per row distance from the centre, so a lookup mirrors row -j onto j
 * and needs no square root. Ranges are half open: first is included, end is not.
 */
#include "rendering/effects/circle_dof_matrix.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

circle_dof_matrix::circle_dof_matrix(int radius)
{
    if (radius < 1) PELARN_THROW(std::invalid_argument, "invalid radius");
    half_widths_.reserve(static_cast<std::size_t>(radius));
    long long element_count = 0;
    // Computed in 64 bits because the square of a radius above 46340 overflows a 32-bit int.
    const long long r2 = static_cast<long long>(radius) * radius;
    for (long long i = 0; i < radius; ++i) {
        const double root = std::sqrt(static_cast<double>(r2 - i * i));
        const int a = static_cast<int>(static_cast<float>(root));
        half_widths_.push_back(a);
        // Radius 3 gives half widths 3, 2, 2, hence 5 + 3 + 3 = 11 elements and a weight of 1 /
        // 11.
        element_count += 2LL * a - 1;
    }
    weight_ = 1.0f / static_cast<float>(element_count);
}

void circle_dof_matrix::row_extent(int row, int& first, int& end) const
{
    const long long j = std::llabs(static_cast<long long>(row));
    if (j >= static_cast<long long>(half_widths_.size())) {
        // Equal bounds make a caller's column loop run zero times.
        first = end = 0;
        return;
    }
    const int a = half_widths_[static_cast<std::size_t>(j)];
    first = 1 - a;
    end = a;
}

void circle_dof_matrix::row_range(int& first, int& end) const
{
    const int radius = static_cast<int>(half_widths_.size());
    first = 1 - radius;
    end = radius;
}

} // namespace pelarn
