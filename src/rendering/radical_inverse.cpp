#include "rendering/radical_inverse.h"

namespace pelarn {

namespace {

// The digits of `index` in `base` mirrored behind the point, from the lowest digit
// up: the one loop every base runs, so that each base gives the same floats.
// Inlined with a constant base, its division and remainder become a multiply and a
// shift; with a base known only at run time they are an integer division each, which
// took an eighth of a path-traced render's instructions and more of its time, as a
// sequence index of a rendering thread has some twenty digits in base 2.
template <class Base>
[[gnu::always_inline]] inline float mirrored_digits(int index, Base base)
{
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

template <int Base>
struct constant_base {
    constexpr operator int() const { return Base; }
};

} // namespace

float radical_inverse(int index, int base)
{
    // The bases of the renderer's sequences.
    switch (base) {
    case 2:
        return mirrored_digits(index, constant_base<2>());
    case 3:
        return mirrored_digits(index, constant_base<3>());
    case 5:
        return mirrored_digits(index, constant_base<5>());
    default:
        break;
    }
    // A base below 2 has no digits; dividing by it would never end the loop.
    if (base < 2)
        return 0.0f;
    return mirrored_digits(index, base);
}

} // namespace pelarn
