/*
 * Default behaviour for a lobe that supplies only its value: cosine-weighted sampling on wo's
 * side, the density that goes with it, and a reflectance averaged from whichever sampling the lobe
 * has.
 */
#include "rendering/bsdf_component.h"

#include <cmath>

#include "core/angle.h"
#include "rendering/sampler.h"

namespace pelarn {

namespace {

// The side the default sampling draws on: below when wo is below, else above.
bool on_sampled_side(const vector& wo, const vector& wi)
{
    return wo.y < 0.0f ? wi.y < 0.0f : wi.y > 0.0f;
}

} // namespace

color_t<float> bsdf_component::rho(const vector& wo, int n, sampler& s) const
{
    color_t<float> sum;
    if (n <= 0)
        return sum;
    for (int i = 0; i < n; ++i) {
        color_t<float> value;
        vector wi;
        float density = 0.0f;
        // A failed or zero-density draw adds nothing but still counts in n.
        if (sample_f(wo, value, wi, density, s) && density > 0.0f)
            sum += value * (std::fabs(wi.y) / density);
    }
    return sum / static_cast<float>(n);
}

bool bsdf_component::sample_f(const vector& wo, color_t<float>& value, vector& wi, float& density, sampler& s) const
{
    s.sample_cosine_hemisphere(wi, density);
    // Mirroring keeps |wi.y|, so the density from the sampler still holds below the surface.
    if (wo.y < 0.0f)
        wi.y = -wi.y;
    value = f(wo, wi);
    return true;
}

float bsdf_component::pdf(const vector& wo, const vector& wi) const
{
    return on_sampled_side(wo, wi) ? std::fabs(wi.y) / pi : 0.0f;
}

} // namespace pelarn
