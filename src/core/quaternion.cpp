/*
 * Converts rotations between quaternion and matrix form, interpolates between quaternions and
 * reads and writes them as text. The two conversions depend on one element layout: the differences
 * of mirrored elements taken in one are the 4wx, 4wy and 4wz written by the other. As q and -q
 * give the same matrix, a trip through a matrix may return the negated quaternion.
 */
#include "core/quaternion.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

#include "core/matrix.h"

namespace pelarn {

matrix quaternion::to_rotation_matrix() const
{
    // The zero quaternion stays zero here, so its upper-left 3x3 part comes out all zero.
    const quaternion q = get_normalized();
    const float w = q.w, x = q.v.x, y = q.v.y, z = q.v.z;
    // Given column by column.
    return matrix(w * w + x * x - y * y - z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0.0f,
                  2 * x * y - 2 * w * z, w * w - x * x + y * y - z * z, 2 * y * z + 2 * w * x, 0.0f,
                  2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, w * w - x * x - y * y + z * z, 0.0f,
                  0.0f, 0.0f, 0.0f, 1.0f);
}

quaternion quaternion::from_rotation_matrix(const matrix& m)
{
    // For a unit quaternion this is 4w², which makes s 4|w|. A quarter turn about z has t = 2 and
    // s = 2.83, giving w = z = 0.707.
    const float t = m(0, 0) + m(1, 1) + m(2, 2) + 1.0f;
    // Strict comparisons: ties go to the later branch.
    if (t > 1e-8f) {
        const float s = 2.0f * std::sqrt(t);
        return quaternion(s / 4.0f, (m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s);
    }
    // Reached when w is about 0, as in a half turn: about x the diagonal is 1, -1, -1, so s = 4
    // and x = 1.
    if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
        return quaternion((m(2, 1) - m(1, 2)) / s, s / 4.0f, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s);
    }
    if (m(1, 1) > m(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
        return quaternion((m(0, 2) - m(2, 0)) / s, (m(0, 1) + m(1, 0)) / s, s / 4.0f, (m(1, 2) + m(2, 1)) / s);
    }
    const float s = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
    return quaternion((m(1, 0) - m(0, 1)) / s, (m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, s / 4.0f);
}

quaternion quaternion::slerp(const quaternion& p, const quaternion& q, float t)
{
    // In double: the weights of nearly parallel ends lose most of their digits in float.
    const double pw = p.w, px = p.v.x, py = p.v.y, pz = p.v.z;
    const double qw = q.w, qx = q.v.x, qy = q.v.y, qz = q.v.z;
    const double lengths = std::sqrt((pw * pw + px * px + py * py + pz * pz) * (qw * qw + qx * qx + qy * qy + qz * qz));
    double a = 1.0 - t, b = t;
    if (lengths > 0.0) {
        // Dividing by both lengths admits ends that are not unit; rounding could still pass 1,
        // where acos gives NaN.
        const double cosine = std::clamp((pw * qw + px * qx + py * qy + pz * qz) / lengths, -1.0, 1.0);
        const double theta = std::acos(cosine);
        const double sine = std::sin(theta);
        // Below this the division by the sine is unreliable, so the linear weights set above stay.
        // At 90 degrees and t = 0.5 both weights are 0.707.
        if (sine > 1e-6) {
            a = std::sin((1.0 - t) * theta) / sine;
            b = std::sin(t * theta) / sine;
        }
    }
    return quaternion(float(a * pw + b * qw), float(a * px + b * qx), float(a * py + b * qy), float(a * pz + b * qz));
}

std::ostream& operator<<(std::ostream& os, const quaternion& q)
{
    return os << q.w << ' ' << q.v.x << ' ' << q.v.y << ' ' << q.v.z;
}

std::istream& operator>>(std::istream& is, quaternion& q)
{
    float w, x, y, z;
    if (is >> w >> x >> y >> z)
        q = quaternion(w, x, y, z);
    return is;
}

} // namespace pelarn
