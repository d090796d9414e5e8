/*
 * Evaluates a cosine-power lobe in a local frame whose y axis is the surface normal.
 */
#include "rendering/phong.h"

#include <cmath>

namespace pelarn {

phong::phong(const color_t<float>& colour, float exponent)
    : bsdf_component(reflection | glossy), colour_(colour), exponent_(exponent)
{
}

color_t<float> phong::f(const vector& wo, const vector& wi) const
{
    if (!(wo.y > 0.0f))
        return color_t<float>();
    // Mirrored about +y: wo (0.6, 0.8, 0) gives (-0.6, 0.8, 0).
    const vector mirror(-wo.x, wo.y, -wo.z);
    const float c = dot_product(mirror, wi);
    // The negated test also turns a NaN into black and keeps the base of pow positive.
    if (!(c > 0.0f))
        return color_t<float>();
    return colour_ * std::pow(c, exponent_);
}

} // namespace pelarn
