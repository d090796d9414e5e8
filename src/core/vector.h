// A point or direction in 3D: three single-precision floats with inline arithmetic.
#pragma once
#include <cassert>
#include <cmath>
#include <iosfwd>

#include "core/float_compare.h"

namespace pelarn {

struct vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr vector() = default;
    constexpr vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr vector zero() { return vector(); }
    static constexpr vector x_dir() { return vector(1.0f, 0.0f, 0.0f); }
    static constexpr vector y_dir() { return vector(0.0f, 1.0f, 0.0f); }
    static constexpr vector z_dir() { return vector(0.0f, 0.0f, 1.0f); }

    void set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }

    float length() const { return std::sqrt(length2()); }
    float length2() const { return x * x + y * y + z * z; }
    float length_xy() const { return std::sqrt(length_xy2()); }
    float length_xy2() const { return x * x + y * y; }
    float length_yz() const { return std::sqrt(length_yz2()); }
    float length_yz2() const { return y * y + z * z; }
    float length_zx() const { return std::sqrt(length_zx2()); }
    float length_zx2() const { return z * z + x * x; }

    // A zero vector has no direction and stays zero.
    void normalize()
    {
        const float l = length();
        if (l != 0.0f) {
            x /= l;
            y /= l;
            z /= l;
        }
    }
    vector get_normalized() const
    {
        vector v = *this;
        v.normalize();
        return v;
    }

    bool is_zero() const
    {
        return std::fabs(x) < value_tolerance && std::fabs(y) < value_tolerance &&
               std::fabs(z) < value_tolerance;
    }

    // 0, 1, 2 are x, y, z; callers that take indices from outside check the range.
    float& operator[](int i)
    {
        assert(i >= 0 && i < 3);
        return this->*members[i];
    }
    float operator[](int i) const
    {
        assert(i >= 0 && i < 3);
        return this->*members[i];
    }

    vector& operator+=(const vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
    vector& operator-=(const vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    vector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }

private:
    static constexpr float vector::*members[3] = {&vector::x, &vector::y, &vector::z};
};

inline float dot_product(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vector cross_product(const vector& a, const vector& b)
{
    return vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline vector operator+(const vector& a) { return a; }
inline vector operator-(const vector& a) { return vector(-a.x, -a.y, -a.z); }
inline vector operator+(const vector& a, const vector& b) { return vector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline vector operator-(const vector& a, const vector& b) { return vector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline vector operator*(const vector& a, float s) { return vector(a.x * s, a.y * s, a.z * s); }
inline vector operator*(float s, const vector& a) { return vector(s * a.x, s * a.y, s * a.z); }
inline vector operator/(const vector& a, float s) { return vector(a.x / s, a.y / s, a.z / s); }
// The product of two vectors is their dot product.
inline float operator*(const vector& a, const vector& b) { return dot_product(a, b); }
inline bool operator==(const vector& a, const vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const vector& a, const vector& b) { return !(a == b); }

// Text form "x y z" in the stream's number format; reading skips white space and leaves
// the vector unchanged when the three numbers cannot be read.
std::ostream& operator<<(std::ostream& os, const vector& v);
std::istream& operator>>(std::istream& is, vector& v);

} // namespace pelarn
