#include "rendering/radical_inverse.h"

#include <cstdint>

namespace pelarn {

namespace {

// The digits of `index` in `base` mirrored behind the point, from the lowest digit
// up: the one loop that defines every base's floats. `sum` and `d` let a caller start
// it after digits it has already added (the partial sum and the next digit's weight).
// Inlined with a constant base, its division and remainder become a multiply and a
// shift; with a base known only at run time they are an integer division each, which
// took an eighth of a path-traced render's instructions and more of its time, as a
// sequence index of a rendering thread has some twenty digits in base 2.
template <class Base>
[[gnu::always_inline]] inline float mirrored_digits(int index, Base base, float sum, float d)
{
    const float f = 1.0f / static_cast<float>(base);
    while (index > 0) {
        sum += static_cast<float>(index % base) * d;
        index /= base;
        d *= f;
    }
    return sum;
}

template <class Base>
[[gnu::always_inline]] inline float mirrored_digits(int index, Base base)
{
    const float f = 1.0f / static_cast<float>(base);
    return mirrored_digits(index, base, 0.0f, f);
}

template <int Base>
struct constant_base {
    constexpr operator int() const { return Base; }
};

std::uint32_t reversed_bits(std::uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0f0f0f0fu) | ((v & 0x0f0f0f0fu) << 4);
    v = ((v >> 8) & 0x00ff00ffu) | ((v & 0x00ff00ffu) << 8);
    return (v >> 16) | (v << 16);
}

// Base 2 without the loop, to the bit. The loop adds powers of two from the largest
// down, so its sum is exact while the digits from the lowest set bit of `index` span
// at most 24 bits (a float's precision). The next digit is then half the sum's last
// place, a tie that rounds to even; every later digit is less than half a place and
// is lost. The mirrored bits with all bits below that tie digit cleared, converted by
// the hardware (round to nearest, ties to even), give the same float.
float base_2(int index)
{
    if (index <= 0)
        return 0.0f;
    // The lowest set digit ends up as bit 31 - low of the mirrored word; the 24 bits
    // from there down are kept and bit 7 - low is the tie digit.
    const int low = __builtin_ctz(static_cast<unsigned>(index));
    std::uint32_t mirrored = reversed_bits(static_cast<std::uint32_t>(index));
    if (low < 7)
        mirrored &= ~0u << (7 - low);
    return static_cast<float>(static_cast<std::int64_t>(mirrored)) * 0x1p-32f;
}

// The loop's sums over the lowest `Digits` digits of every index, and the weight of
// the digit after them, made by the loop itself: starting the loop from an entry
// gives the same float as running it from the first digit, with fewer dependent
// steps. Small enough to stay in the first-level cache.
template <int Base, int Digits>
class low_digit_sums {
public:
    static constexpr int size = [] {
        int s = 1;
        for (int i = 0; i < Digits; ++i)
            s *= Base;
        return s;
    }();

    low_digit_sums()
    {
        const float f = 1.0f / static_cast<float>(Base);
        for (int i = 0; i < size; ++i)
            sums_[i] = mirrored_digits(i, constant_base<Base>());
        next_weight_ = f;
        for (int i = 0; i < Digits; ++i)
            next_weight_ *= f;
    }

    float operator()(int index) const
    {
        if (index <= 0)
            return 0.0f;
        return mirrored_digits(index / size, constant_base<Base>(), sums_[index % size], next_weight_);
    }

private:
    float sums_[size];
    float next_weight_;
};

} // namespace

float radical_inverse(int index, int base)
{
    // The bases of the renderer's sequences.
    switch (base) {
    case 2:
        return base_2(index);
    case 3: {
        static const low_digit_sums<3, 7> sums;
        return sums(index);
    }
    case 5: {
        static const low_digit_sums<5, 5> sums;
        return sums(index);
    }
    default:
        break;
    }
    // A base below 2 has no digits; dividing by it would never end the loop.
    if (base < 2)
        return 0.0f;
    return mirrored_digits(index, base);
}

} // namespace pelarn
