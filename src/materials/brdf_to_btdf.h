// A reflection lobe turned into a transmission lobe: light that the wrapped lobe
// would reflect to one side of the surface leaves on the other side instead. The
// materials build their backlight (light shining through thin surfaces) this way.
#pragma once
#include <memory>

#include "rendering/bsdf_component.h"

namespace pelarn {

class brdf_to_btdf : public bsdf_component {
public:
    // Takes ownership of `inner`, which must not be null. The flags are the inner
    // lobe's with reflection and transmission exchanged.
    explicit brdf_to_btdf(bsdf_component* inner);

    const bsdf_component& inner() const { return *inner_; }

    // The inner lobe's reflectance.
    color_t<float> rho(const vector& wo, int n, sampler& s) const override;
    // The inner lobe's value and density for wi mirrored through the surface.
    color_t<float> f(const vector& wo, const vector& wi) const override;
    float pdf(const vector& wo, const vector& wi) const override;
    // The inner lobe's draw with the drawn direction mirrored through the surface.
    bool sample_f(const vector& wo, color_t<float>& f, vector& wi, float& pdf, sampler& s) const override;

private:
    std::unique_ptr<bsdf_component> inner_;
};

} // namespace pelarn
