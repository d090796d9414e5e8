/*
 * Computes where a single uv goes under a rotation, a scale along one direction or a magnet move,
 * with the trigonometry and matrix worked out once in the constructors.
 */
#include "uv_editors/uv_movers.h"

#include <cmath>

namespace pelarn {

uv_rotator::uv_rotator(const uv& center, float degrees) : center_(center)
{
    const float a = degrees * 3.1415927f / 180.0f;
    cos_ = static_cast<float>(std::cos(static_cast<double>(a)));
    sin_ = static_cast<float>(std::sin(static_cast<double>(a)));
}

uv uv_rotator::moved(const uv& p) const
{
    const float du = p.u - center_.u, dv = p.v - center_.v;
    // At 90 degrees an offset of (1, 0) becomes (0, 1).
    return uv(center_.u + (cos_ * du - sin_ * dv), center_.v + (sin_ * du + cos_ * dv));
}

uv_scaler::uv_scaler(const uv& center, const uv& dir, float ratio) : center_(center)
{
    const float length = std::sqrt(dir.u * dir.u + dir.v * dir.v);
    // No direction to scale along: the identity.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const float nu = dir.u / length, nv = dir.v / length, f = ratio - 1.0f;
    // Identity plus (ratio - 1) times the outer product of the unit direction: direction (1, 0)
    // with ratio 2 doubles u and keeps v.
    m00_ = 1.0f + f * nu * nu;
    m01_ = m10_ = f * nu * nv;
    m11_ = 1.0f + f * nv * nv;
}

uv uv_scaler::moved(const uv& p) const
{
    const float du = p.u - center_.u, dv = p.v - center_.v;
    return uv(center_.u + m00_ * du + m01_ * dv, center_.v + m10_ * du + m11_ * dv);
}

float uv_magnet_mover::weight(float d, float r)
{
    // Also keeps the division below away from a zero range.
    if (!(d < r)) return 0.0f;
    const float t = d / r;
    // Halfway out, t = 0.5 gives 0.25 - 0.75 + 1 = 0.5.
    return 2.0f * t * t * t - 3.0f * t * t + 1.0f;
}

uv uv_magnet_mover::moved(const uv& p) const
{
    const uv d = p - center_;
    const float distance = std::sqrt(d.u * d.u + d.v * d.v);
    if (range_ <= distance) return p;
    return p + weight(distance, range_) * move_;
}

} // namespace pelarn
