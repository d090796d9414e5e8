// A colour of three channels r, g, b: float channels (nominally 0 to 1) for rendering
// and materials, byte channels (0 to 255) for images and controls. The two kinds do not
// convert into each other; code moving colours between them scales by 255 itself.
#pragma once
#include <cassert>
#include <iosfwd>
#include <type_traits>

namespace pelarn {

template <class T>
struct color_t {
    // The number that scales or divides a colour: a float for float channels, an
    // integer for byte channels.
    using scalar = std::conditional_t<std::is_floating_point_v<T>, T, int>;

    T r = 0;
    T g = 0;
    T b = 0;

    constexpr color_t() = default;
    constexpr color_t(T r_, T g_, T b_) : r(r_), g(g_), b(b_) {}

    static constexpr color_t white() { return color_t(full(), full(), full()); }
    static constexpr color_t black() { return color_t(); }
    static constexpr color_t gray() { return color_t(half(), half(), half()); }
    static constexpr color_t red() { return color_t(full(), 0, 0); }
    static constexpr color_t green() { return color_t(0, full(), 0); }
    static constexpr color_t blue() { return color_t(0, 0, full()); }
    static constexpr color_t yellow() { return color_t(full(), full(), 0); }
    static constexpr color_t cyan() { return color_t(0, full(), full()); }
    static constexpr color_t purple() { return color_t(full(), 0, full()); }

    void set(T r_, T g_, T b_) { r = r_; g = g_; b = b_; }

    // Clamps every channel into [0, 1]; byte channels follow the same rule on their
    // byte values, so every channel of 2 or more becomes 1.
    void normalize()
    {
        clamp_unit(r);
        clamp_unit(g);
        clamp_unit(b);
    }

    // 0, 1, 2 are r, g, b; callers that take indices from outside check the range.
    T& operator[](int i)
    {
        assert(i >= 0 && i < 3);
        return this->*members[i];
    }
    T operator[](int i) const
    {
        assert(i >= 0 && i < 3);
        return this->*members[i];
    }

    // Byte results wrap modulo 256: the conversion back to T reduces them.
    color_t& operator+=(const color_t& o) { return *this = *this + o; }
    color_t& operator-=(const color_t& o) { return *this = *this - o; }
    color_t& operator*=(const color_t& o) { return *this = *this * o; }
    color_t& operator/=(const color_t& o) { return *this = *this / o; }
    color_t& operator*=(scalar s) { return *this = *this * s; }
    color_t& operator/=(scalar s) { return *this = *this / s; }

    friend color_t operator+(const color_t& a) { return a; }
    friend color_t operator-(const color_t& a) { return color_t(T(-a.r), T(-a.g), T(-a.b)); }
    friend color_t operator+(const color_t& a, const color_t& o)
    {
        return color_t(T(a.r + o.r), T(a.g + o.g), T(a.b + o.b));
    }
    friend color_t operator-(const color_t& a, const color_t& o)
    {
        return color_t(T(a.r - o.r), T(a.g - o.g), T(a.b - o.b));
    }
    friend color_t operator*(const color_t& a, const color_t& o)
    {
        return color_t(T(a.r * o.r), T(a.g * o.g), T(a.b * o.b));
    }
    // Byte colours need every channel of the divisor non-zero.
    friend color_t operator/(const color_t& a, const color_t& o)
    {
        return color_t(T(a.r / o.r), T(a.g / o.g), T(a.b / o.b));
    }
    friend color_t operator*(const color_t& a, scalar s)
    {
        return color_t(scale(a.r, s), scale(a.g, s), scale(a.b, s));
    }
    friend color_t operator*(scalar s, const color_t& a) { return a * s; }
    // Byte colours need a non-zero divisor.
    friend color_t operator/(const color_t& a, scalar s)
    {
        return color_t(T(a.r / s), T(a.g / s), T(a.b / s));
    }
    friend bool operator==(const color_t& a, const color_t& o)
    {
        return a.r == o.r && a.g == o.g && a.b == o.b;
    }
    friend bool operator!=(const color_t& a, const color_t& o) { return !(a == o); }

private:
    static constexpr T full() { return std::is_floating_point_v<T> ? T(1) : T(255); }
    static constexpr T half() { return std::is_floating_point_v<T> ? T(0.5) : T(128); }

    static void clamp_unit(T& c)
    {
        if (c > T(1))
            c = T(1);
        if constexpr (std::is_signed_v<T>) {
            if (c < T(0))
                c = T(0);
        }
    }

    // Byte products are taken in unsigned arithmetic, which wraps modulo 2^32 and so
    // keeps the value modulo 256 exact for any integer factor.
    static T scale(T c, scalar s)
    {
        if constexpr (std::is_floating_point_v<T>)
            return c * s;
        else
            return T(static_cast<unsigned>(c) * static_cast<unsigned>(s));
    }

    static constexpr T color_t::*members[3] = {&color_t::r, &color_t::g, &color_t::b};
};

using color = color_t<float>;
using byte_color = color_t<unsigned char>;

// Text form of a float colour, as stored in the configuration and document files:
// "r g b" in the stream's number format; reading leaves the colour unchanged when the
// three numbers cannot be read.
std::ostream& operator<<(std::ostream& os, const color_t<float>& c);
std::istream& operator>>(std::istream& is, color_t<float>& c);

} // namespace pelarn
