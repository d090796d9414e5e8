#include "materials/nearest_power_of_two.h"

#include <climits>
#include <stdexcept>

#include "util/error.h"

namespace pelarn {

int nearest_power_of_two(int a)
{
    if (a <= 0) PELARN_THROW(std::logic_error, "negative texture size");
    // Above the largest int power of two the next one does not fit; the smaller wins.
    constexpr int largest = 1 << (sizeof(int) * CHAR_BIT - 2);
    if (a >= largest) return largest;
    int b = 1;
    while (b < a) b <<= 1;
    return b - a < a - b / 2 ? b : b / 2;
}

} // namespace pelarn
