/*
 * Computes the light a hit point sends back along its ray as direct light plus mirror and
 * refraction rays. One radiance overload makes the bsdf and passes it to the other, which adds the
 * parts that are switched on. The direct part sums over the scene's lights, and the specular part
 * traces further rays and shades what they meet. The depth kept in the scene decides whether
 * further rays are sent.
 */
#include "rendering/whitted_integrator.h"

#include <memory>
#include <vector>

#include "rendering/bsdf.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_light.h"
#include "rendering/rendering_scene.h"
#include "rendering/surface_integrator_support.h"

namespace pelarn {

color_t<float> whitted_integrator::radiance(const ray_hit& hit, rendering_scene& scene)
{
    const std::unique_ptr<bsdf> b = make_hit_bsdf(hit, scene);
    return radiance(hit, *b, scene);
}

color_t<float> whitted_integrator::radiance(const ray_hit& hit, const bsdf& b, rendering_scene& scene)
{
    color_t<float> l;
    if (direct_lighting_)
        l += direct(hit, b, scene);
    // With a max_trace of 1, a hit at depth 0 still sends rays and a hit at depth 1 sends none.
    if (specular_ && scene.trace_depth < scene.settings().max_trace)
        l += specular_rays(hit, b, scene);
    return l;
}

color_t<float> whitted_integrator::direct(const ray_hit& hit, const bsdf& b, rendering_scene& scene) const
{
    color_t<float> l;
    const std::vector<rendering_light*>* lights = scene.lights();
    if (!lights)
        return l;
    const vector wo = -hit.direction;
    for (const rendering_light* light : *lights) {
        const int type = light->light_type();
        // The codes are single bits: a mask of 3 keeps area (1) and delta (2) lights and skips
        // ambient (4).
        if ((type & light_types_) == 0)
            continue;
        vector wi;
        float pdf = 0.0f;
        if (type == rendering_light::area_light_type) {
            const int k = single_light_sample_ ? 1 : light->sampling_count();
            if (k < 1)
                continue;
            color_t<float> sum;
            for (int s = 0; s < k; ++s) {
                const color_t<float> li = light->illuminate(hit, scene, wi, pdf);
                // A light that could not choose a direction sends nothing.
                if (!(pdf > 0.0f))
                    continue;
                sum += b.f(wo, wi, bsdf_component::all) * li * (light_cosine(hit, wi, scene) / pdf);
            }
            // Skipped samples count as zero: with 4 samples and one skipped, the sum of three is
            // still divided by 4. Dividing by 3 would overstate the light.
            l += sum / static_cast<float>(k);
        } else if (type == rendering_light::delta_light_type) {
            const color_t<float> li = light->illuminate(hit, scene, wi, pdf);
            l += b.f(wo, wi, bsdf_component::all) * li * light_cosine(hit, wi, scene);
        } else if (type == rendering_light::ambient_light_type) {
            const color_t<float> li = light->illuminate(hit, scene, wi, pdf);
            // Ambient light has no single direction, so a reflectance estimate replaces the
            // product of f and cosine.
            l += b.rho(wo, ambient_reflectance_samples, bsdf_component::all, scene.sampler()) * li;
        }
    }
    return l;
}

color_t<float> whitted_integrator::specular_rays(const ray_hit& hit, const bsdf& b, rendering_scene& scene) const
{
    const vector wo = -hit.direction;
    color_t<float> l;
    // Named so that it lives through both traces; an unnamed temporary would end on this line.
    const trace_depth_step deeper(scene);
    for (const int mask : {bsdf_component::specular_reflection_only, bsdf_component::specular_transmission_only}) {
        const float u = scene.uniform();
        color_t<float> f;
        vector wi;
        float pdf = 0.0f;
        int type = 0;
        // A surface without this kind of lobe adds nothing, and the other kind is still tried.
        if (!b.sample_f(wo, mask, u, f, wi, pdf, type, scene.sampler()))
            continue;
        ray_hit next;
        // A mirrored ray that leaves the scene sees the background, whether or not
        // the camera's missed rays show it.
        const color_t<float> lr = scene.trace(next, leaving_point(hit, wi), wi, ray_tracer::both_faces)
                                      ? shade(next, scene)
                                      : background_radiance(scene, wi);
        l += f * lr * abs_cosine(hit, wi);
    }
    return l;
}

} // namespace pelarn
