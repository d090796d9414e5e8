/*
 * Thin steps between the integrators and the materials, background and settings of a scene: the
 * first two go through the material of the triangle that was hit, so the hit must have one.
 */
#include "rendering/surface_integrator_support.h"

#include <cmath>
#include <limits>

#include "materials/rendering_material.h"
#include "rendering/bsdf.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_back.h"
#include "rendering/rendering_scene.h"
#include "rendering/rendering_triangle.h"

namespace pelarn {

std::unique_ptr<bsdf> make_hit_bsdf(const ray_hit& hit, rendering_scene& scene)
{
    return std::unique_ptr<bsdf>(hit.triangle->material->make_bsdf(hit, scene));
}

color_t<float> shade(ray_hit& hit, rendering_scene& scene)
{
    return hit.triangle->material->shade(hit, scene);
}

color_t<float> background_radiance(const rendering_scene& scene, const vector& direction)
{
    const rendering_back* back = scene.back();
    return back ? back->background(direction) : color_t<float>::black();
}

float light_cosine(const ray_hit& hit, const vector& wi, const rendering_scene& scene)
{
    // The toon gradation is applied to the absolute cosine, so both sides of a surface are graded
    // alike.
    const float c = abs_cosine(hit, wi);
    return scene.settings().toon_shading ? scene.toon(c) : c;
}

float harmonic_mean_distance(int n, float inverse_sum)
{
    // Distances 1, 2, 4 and 4 have inverses adding up to 2, which gives 4 / 2 = 2.
    return inverse_sum > 0.0f ? static_cast<float>(n) / inverse_sum : std::numeric_limits<float>::infinity();
}

trace_depth_step::trace_depth_step(rendering_scene& scene) : scene_(scene)
{
    // The destructor takes this back, so the depth is restored on early returns and exceptions
    // too.
    ++scene_.trace_depth;
}

trace_depth_step::~trace_depth_step()
{
    --scene_.trace_depth;
}

} // namespace pelarn
