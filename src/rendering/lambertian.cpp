/*
 * Evaluates and samples a constant reflection value in a local frame where y points away from the
 * surface; each query yields black or zero unless wo.y is positive.
 */
#include "rendering/lambertian.h"

#include "core/angle.h"
#include "rendering/sampler.h"

namespace pelarn {

lambertian::lambertian(const color_t<float>& reflectance)
    : bsdf_component(reflection | diffuse), reflectance_(reflectance), value_(reflectance / pi)
{
}

color_t<float> lambertian::rho(const vector& wo, int, sampler&) const
{
    return wo.y > 0.0f ? reflectance_ : color_t<float>();
}

color_t<float> lambertian::f(const vector& wo, const vector&) const
{
    return wo.y > 0.0f ? value_ : color_t<float>();
}

bool lambertian::sample_f(const vector& wo, color_t<float>& value, vector& wi, float& density, sampler& s) const
{
    // Written as a negation so that a NaN wo.y also lands here, matching the other methods' tests.
    if (!(wo.y > 0.0f)) {
        value = color_t<float>();
        wi = vector();
        density = 0.0f;
        return false;
    }
    value = value_;
    s.sample_cosine_hemisphere(wi, density);
    return true;
}

float lambertian::pdf(const vector& wo, const vector& wi) const
{
    // Unlike f, this tests wi too, since wi.y / pi would be negative below the surface.
    return wo.y > 0.0f && wi.y > 0.0f ? cosine_pdf(wi) : 0.0f;
}

} // namespace pelarn
