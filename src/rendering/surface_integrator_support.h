// Small steps that every surface integrator takes: shading the surface a secondary
// ray met, the background of a ray that met nothing, the cosine term of direct light
// and the bookkeeping of the specular recursion depth.
#pragma once
#include <cmath>
#include <memory>

#include "core/color.h"
#include "core/vector.h"
#include "rendering/ray_hit.h"

namespace pelarn {

class bsdf;
class rendering_scene;

// 3.1415927 as the float the reflectance terms divide by.
constexpr float integrator_pi = 3.1415927f;
// Rays for a reflectance estimate of the ambient term.
constexpr int ambient_reflectance_samples = 32;

// The scattering function of the hit's material, in the frame of the hit's current
// shading normal (as the material's shading has set it for this call).
std::unique_ptr<bsdf> make_hit_bsdf(const ray_hit& hit, rendering_scene& scene);

// The radiance the material of a traced hit sends back along the ray.
color_t<float> shade(ray_hit& hit, rendering_scene& scene);

// The background's radiance for a ray that left the scene; black without one.
color_t<float> background_radiance(const rendering_scene& scene, const vector& direction);

// |n . wi| with the hit's shading normal, or its toon gradation when toon shading is on.
float light_cosine(const ray_hit& hit, const vector& wi, const rendering_scene& scene);

// |n . wi| with the hit's shading normal. Inline: taken for every light sample.
inline float abs_cosine(const ray_hit& hit, const vector& wi)
{
    return std::fabs(dot_product(hit.normal, wi));
}

// The harmonic mean of the distances of `n` gathering rays whose inverses add up to
// `inverse_sum`: infinite when no ray met a surface (the irradiance cache then gives
// the sample its largest radius).
float harmonic_mean_distance(int n, float inverse_sum);

// One level deeper in the specular recursion for its lifetime.
class trace_depth_step {
public:
    explicit trace_depth_step(rendering_scene& scene);
    ~trace_depth_step();
    trace_depth_step(const trace_depth_step&) = delete;
    trace_depth_step& operator=(const trace_depth_step&) = delete;

private:
    rendering_scene& scene_;
};

} // namespace pelarn
