// Glossy reflection around the mirror direction: colour x cos^exponent of the angle
// between wi and the mirror of wo, without normalisation. Sampled by cosine on wo's
// side (the default of `bsdf_component`).
#pragma once
#include "rendering/bsdf_component.h"

namespace pelarn {

class phong : public bsdf_component {
public:
    phong(const color_t<float>& colour, float exponent);

    const color_t<float>& colour() const { return colour_; }
    float exponent() const { return exponent_; }

    // Black when wo is not above the surface or wi leans away from the mirror of wo.
    color_t<float> f(const vector& wo, const vector& wi) const override;

private:
    color_t<float> colour_;
    float exponent_;
};

} // namespace pelarn
