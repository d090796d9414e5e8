// Ideal diffuse reflection: the same value R / pi for every pair of directions above
// the surface, sampled by cosine.
#pragma once
#include "rendering/bsdf_component.h"

namespace pelarn {

class lambertian : public bsdf_component {
public:
    explicit lambertian(const color_t<float>& reflectance);

    const color_t<float>& reflectance() const { return reflectance_; }

    // R when wo is above the surface, else black.
    color_t<float> rho(const vector& wo, int n, sampler& s) const override;
    // R / pi when wo is above the surface, whatever the side of wi (the bsdf keeps
    // reflection and transmission apart), else black.
    color_t<float> f(const vector& wo, const vector& wi) const override;
    // A cosine-weighted direction above; false, black, a zero direction and density
    // 0 when wo is not above the surface.
    bool sample_f(const vector& wo, color_t<float>& f, vector& wi, float& pdf, sampler& s) const override;
    // wi.y / pi for wo and wi above the surface, else 0.
    float pdf(const vector& wo, const vector& wi) const override;

private:
    color_t<float> reflectance_;
    color_t<float> value_; // R / pi
};

} // namespace pelarn
