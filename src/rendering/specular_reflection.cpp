/*
 * Mirrors the outgoing direction about the local +y normal and gives the whole colour to that
 * single direction. Evaluation for given directions returns nothing, so light reaches this lobe
 * through sample_f alone.
 */
#include "rendering/specular_reflection.h"

namespace pelarn {

specular_reflection::specular_reflection(const color_t<float>& colour)
    : bsdf_component(reflection | specular), colour_(colour)
{
}

color_t<float> specular_reflection::rho(const vector&, int, sampler&) const
{
    return color_t<float>();
}

color_t<float> specular_reflection::f(const vector&, const vector&) const
{
    return color_t<float>();
}

bool specular_reflection::sample_f(const vector& wo, color_t<float>& value, vector& wi, float& density,
                                   sampler&) const
{
    // Written as a negated comparison so that a NaN is refused too, and the division below has a
    // positive cosine.
    if (!(wo.y > 0.0f)) {
        value = color_t<float>();
        wi = vector();
        density = 0.0f;
        return false;
    }
    wi = vector(-wo.x, wo.y, -wo.z);
    density = 1.0f;
    value = colour_ / wi.y;
    return true;
}

float specular_reflection::pdf(const vector&, const vector&) const
{
    return 0.0f;
}

} // namespace pelarn
