/*
 * Shades a point in three parts: direct light, one bounce gathered by rays, and optionally caustic
 * photons. Gathering rays re-enter radiance() with gathering_ set, so their hits take a photon
 * estimate instead of gathering again, which ends the recursion after one bounce. With a cache,
 * the gathered irradiance is looked up first and stored when missing. gathering_ is plain member
 * state, so an instance must serve one thread at a time.
 */
#include "rendering/final_gather_integrator.h"

#include <memory>

#include "rendering/bsdf.h"
#include "rendering/irradiance_cache.h"
#include "rendering/photon_map.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/sampler.h"
#include "rendering/surface_integrator_support.h"
#include "util/scoped_flag.h"

namespace pelarn {

// Keeps only a reference and a pointer, so the photon map and any cache must outlive the
// integrator.
final_gather_integrator::final_gather_integrator(const photon_map& photons, irradiance_cache* cache,
                                                 bool use_caustic_photons)
    : photons_(photons), cache_(cache), use_caustic_photons_(use_caustic_photons)
{
}

color_t<float> final_gather_integrator::radiance(const ray_hit& hit, rendering_scene& scene)
{
    // The hit of a gathering ray: the photons answer for all the light arriving there.
    if (gathering_)
        return photons_.estimate(hit, scene, photon_map::all_maps);
    // One bsdf for the direct and the indirect part: making it is a handful of heap
    // allocations, at every shaded point.
    const std::unique_ptr<bsdf> b = make_hit_bsdf(hit, scene);
    const color_t<float> direct = direct_.radiance(hit, *b, scene);
    const color_t<float> indirect = cache_ ? cached_irradiance(hit, *b, scene) : gathered(hit, *b, scene);
    const color_t<float> caustic = use_caustic_photons_ ? photons_.estimate(hit, scene, photon_map::caustic_map)
                                                        : color_t<float>::black();
    return direct + indirect + caustic;
}

color_t<float> final_gather_integrator::gathered(const ray_hit& hit, const bsdf& b, rendering_scene& scene)
{
    const int n = scene.settings().sampling_count;
    if (n < 1)
        return color_t<float>::black();
    const vector wo = -hit.direction;
    color_t<float> sum;
    const scoped_flag gathering(gathering_);
    for (int i = 0; i < n; ++i) {
        color_t<float> f;
        vector wi;
        float pdf = 0.0f;
        int type = 0;
        // The negated test also rejects a NaN pdf, which would otherwise spread through the sum.
        if (!b.sample_f(wo, bsdf_component::non_specular, scene.uniform(), f, wi, pdf, type, scene.sampler()) ||
            !(pdf > 0.0f))
            continue;
        // A gathering ray that leaves the scene brings nothing: the background lights
        // the scene only through its own light and photons.
        ray_hit next;
        if (!scene.trace(next, leaving_point(hit, wi), wi, ray_tracer::both_faces))
            continue;
        sum += f * shade(next, scene) * (abs_cosine(hit, wi) / pdf);
    }
    // Skipped rays count as black: with n = 4, one miss and three rays of 0.4 give 1.2 / 4 = 0.3.
    return sum / static_cast<float>(n);
}

color_t<float> final_gather_integrator::cached_irradiance(const ray_hit& hit, const bsdf& b,
                                                          rendering_scene& scene)
{
    const int n = scene.settings().sampling_count;
    if (n < 1)
        return color_t<float>::black();
    // Starts black and stays so after a failed lookup, so the loop can add to it directly.
    color_t<float> e;
    if (!cache_->lookup(e, hit)) {
        float inverse_sum = 0.0f;
        {
            const scoped_flag gathering(gathering_);
            for (int i = 0; i < n; ++i) {
                vector local;
                float pdf = 0.0f;
                scene.sampler().sample_cosine_hemisphere(local, pdf);
                if (!(pdf > 0.0f))
                    continue;
                const vector wi = b.to_world(local);
                ray_hit next;
                if (!scene.trace(next, leaving_point(hit, wi), wi, ray_tracer::both_faces))
                    continue;
                e += shade(next, scene) * (abs_cosine(hit, wi) / pdf);
                // Misses add nothing here yet count in n, which lengthens the mean distance and
                // widens the sample's radius.
                inverse_sum += 1.0f / next.distance;
            }
        }
        e /= static_cast<float>(n);
        cache_->insert(e, hit.normal, hit.point, harmonic_mean_distance(n, inverse_sum));
    }
    // The reflectance is applied after the lookup, so cached samples hold no material colour.
    // Unlike gathered(), this path answers for diffuse reflection alone.
    return b.rho(-hit.direction, n, bsdf_component::diffuse_reflection, scene.sampler()) / integrator_pi * e;
}

} // namespace pelarn
