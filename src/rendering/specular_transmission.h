// Perfect refraction through the surface by Snell's law, without a Fresnel term; past
// the critical angle the light is reflected instead. A delta lobe like the mirror.
#pragma once
#include "rendering/bsdf_component.h"

namespace pelarn {

class specular_transmission : public bsdf_component {
public:
    specular_transmission(const color_t<float>& colour, float index_of_refraction);

    const color_t<float>& colour() const { return colour_; }
    float index_of_refraction() const { return index_; }

    color_t<float> rho(const vector& wo, int n, sampler& s) const override;
    color_t<float> f(const vector& wo, const vector& wi) const override;
    // The refracted direction (entering the medium when wo is above the surface,
    // leaving it when below) or, under total internal reflection, the mirror
    // direction; density 1, value colour / cos of wi; always true.
    bool sample_f(const vector& wo, color_t<float>& f, vector& wi, float& pdf, sampler& s) const override;
    float pdf(const vector& wo, const vector& wi) const override;

private:
    color_t<float> colour_;
    float index_;
};

} // namespace pelarn
