// A texture coordinate (u, v): two single-precision floats with inline arithmetic.
#pragma once
#include <cassert>
#include <cmath>

namespace pelarn {

struct uv {
    float u = 0.0f;
    float v = 0.0f;

    constexpr uv() = default;
    constexpr uv(float u_, float v_) : u(u_), v(v_) {}

    static constexpr uv zero() { return uv(); }
    static constexpr uv u_dir() { return uv(1.0f, 0.0f); }
    static constexpr uv v_dir() { return uv(0.0f, 1.0f); }

    void set(float u_, float v_) { u = u_; v = v_; }

    // Wraps each coordinate into [0, 1) by its fractional part, as a repeating texture
    // does. A tiny negative value whose fraction rounds up to 1 wraps on to 0, so the
    // result never reaches 1.
    void normalize()
    {
        u = wrap(u);
        v = wrap(v);
    }
    uv get_normalized() const
    {
        uv w = *this;
        w.normalize();
        return w;
    }

    // 0 and 1 are u and v; callers that take indices from outside check the range.
    float& operator[](int i)
    {
        assert(i == 0 || i == 1);
        return i == 0 ? u : v;
    }
    float operator[](int i) const
    {
        assert(i == 0 || i == 1);
        return i == 0 ? u : v;
    }

    uv& operator+=(const uv& o) { u += o.u; v += o.v; return *this; }
    uv& operator-=(const uv& o) { u -= o.u; v -= o.v; return *this; }

private:
    static float wrap(float c)
    {
        const float f = c - std::floor(c);
        return f < 1.0f ? f : 0.0f;
    }
};

inline float dot_product(const uv& a, const uv& b) { return a.u * b.u + a.v * b.v; }

inline uv operator+(const uv& a) { return a; }
inline uv operator-(const uv& a) { return uv(-a.u, -a.v); }
inline uv operator+(const uv& a, const uv& b) { return uv(a.u + b.u, a.v + b.v); }
inline uv operator-(const uv& a, const uv& b) { return uv(a.u - b.u, a.v - b.v); }
inline uv operator*(const uv& a, const uv& b) { return uv(a.u * b.u, a.v * b.v); }
inline uv operator/(const uv& a, const uv& b) { return uv(a.u / b.u, a.v / b.v); }
inline uv operator*(const uv& a, float s) { return uv(a.u * s, a.v * s); }
inline uv operator*(float s, const uv& a) { return uv(s * a.u, s * a.v); }
inline uv operator/(const uv& a, float s) { return uv(a.u / s, a.v / s); }
inline bool operator==(const uv& a, const uv& b) { return a.u == b.u && a.v == b.v; }
inline bool operator!=(const uv& a, const uv& b) { return !(a == b); }

} // namespace pelarn
