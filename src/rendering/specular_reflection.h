// A perfect mirror: a delta lobe that only sampling reaches. Its value and density
// are black and 0 for any pair of directions given from outside.
#pragma once
#include "rendering/bsdf_component.h"

namespace pelarn {

class specular_reflection : public bsdf_component {
public:
    explicit specular_reflection(const color_t<float>& colour);

    const color_t<float>& colour() const { return colour_; }

    color_t<float> rho(const vector& wo, int n, sampler& s) const override;
    color_t<float> f(const vector& wo, const vector& wi) const override;
    // The mirror direction with density 1 and value colour / cos, so that
    // f x cos / pdf is the colour; false, black, a zero direction and density 0
    // when wo is not above the surface.
    bool sample_f(const vector& wo, color_t<float>& f, vector& wi, float& pdf, sampler& s) const override;
    float pdf(const vector& wo, const vector& wi) const override;

private:
    color_t<float> colour_;
};

} // namespace pelarn
