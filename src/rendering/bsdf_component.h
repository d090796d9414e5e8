// One lobe of a scattering function, in the local shading frame (+y the normal,
// above the surface y > 0). Directions point away from the surface: wo toward where
// the light goes, wi toward where it comes from.
#pragma once
#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

class sampler;

class bsdf_component {
public:
    // Flag bits; a component matches a mask when all its bits are in the mask.
    static constexpr int reflection = 1;
    static constexpr int transmission = 2;
    static constexpr int diffuse = 4;
    static constexpr int glossy = 8;
    static constexpr int specular = 16;
    // The masks the renderer asks with.
    static constexpr int all = 31;
    static constexpr int non_specular = 15;
    static constexpr int diffuse_reflection = 5;
    static constexpr int specular_reflection_only = 17;
    static constexpr int specular_transmission_only = 18;
    static constexpr int glossy_any = 11;
    static constexpr int reflection_side = 29;
    static constexpr int transmission_side = 30;

    explicit bsdf_component(int flags) : flags_(flags) {}
    bsdf_component(const bsdf_component&) = delete;
    bsdf_component& operator=(const bsdf_component&) = delete;
    virtual ~bsdf_component() = default;

    int flags() const { return flags_; }
    bool matches(int mask) const { return (flags_ & mask) == flags_; }

    // The hemispherical reflectance for wo. By default the mean over n samples of
    // f x |wi.y| / pdf; black for n <= 0.
    virtual color_t<float> rho(const vector& wo, int n, sampler& s) const;
    virtual color_t<float> f(const vector& wo, const vector& wi) const = 0;
    // Draws wi for wo with the value and density; false when the lobe cannot
    // scatter wo. By default a cosine-weighted direction on wo's side, always true.
    virtual bool sample_f(const vector& wo, color_t<float>& f, vector& wi, float& pdf, sampler& s) const;
    // The density with which sample_f draws wi for wo: never negative, 0 where it
    // never draws. By default |wi.y| / pi on wo's side.
    virtual float pdf(const vector& wo, const vector& wi) const;

private:
    int flags_;
};

} // namespace pelarn
