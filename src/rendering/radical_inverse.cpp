#include "rendering/radical_inverse.h"

namespace pelarn {

float radical_inverse(int index, int base)
{
    // A base below 2 has no digits; dividing by it would never end the loop.
    if (base < 2)
        return 0.0f;
    const float f = 1.0f / static_cast<float>(base);
    float sum = 0.0f;
    float d = f;
    while (index > 0) {
        sum += static_cast<float>(index % base) * d;
        index /= base;
        d *= f;
    }
    return sum;
}

} // namespace pelarn
