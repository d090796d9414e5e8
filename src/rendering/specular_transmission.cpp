/*
 * Bends the outgoing direction through the surface, or mirrors it when no refracted direction
 * exists. As with any delta lobe, only sample_f contributes; evaluation for given directions gives
 * black and 0.
 */
#include "rendering/specular_transmission.h"

#include <cmath>

namespace pelarn {

specular_transmission::specular_transmission(const color_t<float>& colour, float index_of_refraction)
    : bsdf_component(transmission | specular), colour_(colour), index_(index_of_refraction)
{
}

color_t<float> specular_transmission::rho(const vector&, int, sampler&) const
{
    return color_t<float>();
}

color_t<float> specular_transmission::f(const vector&, const vector&) const
{
    return color_t<float>();
}

bool specular_transmission::sample_f(const vector& wo, color_t<float>& value, vector& wi, float& density,
                                     sampler&) const
{
    const bool entering = wo.y >= 0.0f;
    // The normal is turned to the side of wo, so one formula serves both entering and leaving.
    const vector normal(0.0f, entering ? 1.0f : -1.0f, 0.0f);
    const float cos_i = entering ? wo.y : -wo.y;
    const float eta = entering ? index_ : 1.0f / index_;
    // The squared cosine of the refracted direction. Leaving index 1.5 with cos_i 0.6 gives 1 -
    // 0.64 * 2.25 = -0.44, hence total reflection.
    const float k = 1.0f - (1.0f - cos_i * cos_i) / (eta * eta);
    density = 1.0f;
    if (k <= 0.0f) {
        wi = vector(-wo.x, wo.y, -wo.z);
        value = colour_ / cos_i;
        return true;
    }
    const float cos_t = std::sqrt(k);
    wi = normal * (cos_i / eta - cos_t) - wo / eta;
    value = colour_ / cos_t;
    return true;
}

float specular_transmission::pdf(const vector&, const vector&) const
{
    return 0.0f;
}

} // namespace pelarn
