// A quaternion w + xi + yj + zk: the rotation type of joints and transforms.
#pragma once
#include <cmath>
#include <iosfwd>

#include "core/angle.h"
#include "core/matrix.h"
#include "core/vector.h"

namespace pelarn {

struct quaternion {
    float w = 0.0f; // real part
    vector v;       // imaginary part (x, y, z)

    constexpr quaternion() = default;
    constexpr quaternion(float w_, float x_, float y_, float z_) : w(w_), v(x_, y_, z_) {}
    constexpr quaternion(float w_, const vector& v_) : w(w_), v(v_) {}

    static constexpr quaternion zero() { return quaternion(); }
    static constexpr quaternion identity() { return quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

    // The rotation by `degrees` about `axis`; the axis is used as given, so only a unit
    // axis gives a unit quaternion.
    static quaternion from_rotation(float degrees, const vector& axis)
    {
        const float half = to_radians(degrees) / 2.0f;
        return quaternion(std::cos(half), std::sin(half) * axis);
    }

    float& x() { return v.x; }
    float& y() { return v.y; }
    float& z() { return v.z; }
    float x() const { return v.x; }
    float y() const { return v.y; }
    float z() const { return v.z; }

    float abs2() const { return w * w + v.length2(); }
    float abs() const { return std::sqrt(abs2()); }

    // The zero quaternion has no direction and stays unchanged.
    void normalize()
    {
        const float a = abs();
        if (a != 0.0f) {
            w /= a;
            v = v / a;
        }
    }
    quaternion get_normalized() const
    {
        quaternion q = *this;
        q.normalize();
        return q;
    }

    quaternion conjugate() const { return quaternion(w, -v); }
    // Unchecked: the zero quaternion gives non-finite parts.
    quaternion get_inverted() const;
    void invert() { *this = get_inverted(); }

    quaternion& operator*=(const quaternion& q);
    quaternion& operator*=(float s) { w *= s; v *= s; return *this; }

    // self × q × self⁻¹
    quaternion rotate(const quaternion& q) const;
    // The imaginary part of self × (0, u) × self⁻¹.
    vector rotate(const vector& u) const;

    // The 4x4 rotation matrix of the normalised quaternion; it turns a point (as a
    // column vector) the way `rotate` does.
    matrix to_rotation_matrix() const;

    // The rotation of the upper-left 3x3 part of a rotation matrix (Shepperd's method:
    // the largest of w, x, y, z is found first, so the division never nears zero).
    static quaternion from_rotation_matrix(const matrix& m);

    // Spherical linear interpolation from p (t = 0) to q (t = 1) along the great arc
    // between them, taken as given: neither is negated onto the shorter arc, so the
    // ends are exactly p and q. Nearly parallel quaternions are blended linearly.
    static quaternion slerp(const quaternion& p, const quaternion& q, float t);
};

// Hamilton product: the rotation q is applied first, then p.
inline quaternion operator*(const quaternion& p, const quaternion& q)
{
    return quaternion(p.w * q.w - dot_product(p.v, q.v),
                      p.w * q.v + q.w * p.v + cross_product(p.v, q.v));
}
inline quaternion operator*(const quaternion& q, float s) { return quaternion(q.w * s, q.v * s); }
inline quaternion operator*(float s, const quaternion& q) { return quaternion(s * q.w, s * q.v); }
inline quaternion operator/(const quaternion& q, float s) { return q * (1.0f / s); }
inline bool operator==(const quaternion& a, const quaternion& b) { return a.w == b.w && a.v == b.v; }
inline bool operator!=(const quaternion& a, const quaternion& b) { return !(a == b); }

inline quaternion quaternion::get_inverted() const { return conjugate() / abs2(); }
inline quaternion& quaternion::operator*=(const quaternion& q) { return *this = *this * q; }
inline quaternion quaternion::rotate(const quaternion& q) const { return *this * q * get_inverted(); }
inline vector quaternion::rotate(const vector& u) const
{
    return (*this * quaternion(0.0f, u) * get_inverted()).v;
}

// Text form "w x y z" in the stream's number format; reading leaves the quaternion
// unchanged when the four numbers cannot be read.
std::ostream& operator<<(std::ostream& os, const quaternion& q);
std::istream& operator>>(std::istream& is, quaternion& q);

} // namespace pelarn
