#include "materials/brdf_to_btdf.h"

#include <stdexcept>

#include "util/error.h"

namespace pelarn {

namespace {

// Exchanges the reflection and transmission bits.
constexpr int side_bits = bsdf_component::reflection | bsdf_component::transmission;

int checked_flags(const bsdf_component* inner)
{
    if (!inner)
        PELARN_THROW(std::invalid_argument, "null component");
    return inner->flags() ^ side_bits;
}

// The direction on the other side of the surface: the normal (y) part negated.
vector mirrored(const vector& v)
{
    return vector(v.x, -v.y, v.z);
}

} // namespace

brdf_to_btdf::brdf_to_btdf(bsdf_component* inner) : bsdf_component(checked_flags(inner)), inner_(inner) {}

color_t<float> brdf_to_btdf::rho(const vector& wo, int n, sampler& s) const
{
    return inner_->rho(wo, n, s);
}

color_t<float> brdf_to_btdf::f(const vector& wo, const vector& wi) const
{
    return inner_->f(wo, mirrored(wi));
}

float brdf_to_btdf::pdf(const vector& wo, const vector& wi) const
{
    return inner_->pdf(wo, mirrored(wi));
}

bool brdf_to_btdf::sample_f(const vector& wo, color_t<float>& f, vector& wi, float& pdf, sampler& s) const
{
    const bool drawn = inner_->sample_f(wo, f, wi, pdf, s);
    if (drawn)
        wi = mirrored(wi);
    return drawn;
}

} // namespace pelarn
