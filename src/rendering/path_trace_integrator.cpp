/*
 * Computes the light leaving a hit point as direct light plus an indirect part averaged over
 * random paths. With a cache, the paths estimate irradiance that is stored and turned into
 * radiance afterwards; without one, they sample the surface's bsdf and sum radiance directly.
 * While paths are out, a shared flag makes radiance() answer with direct light only, so a path
 * vertex never starts paths of its own.
 */
#include "rendering/path_trace_integrator.h"

#include <memory>

#include "rendering/bsdf.h"
#include "rendering/irradiance_cache.h"
#include "rendering/ray_hit.h"
#include "rendering/ray_tracer.h"
#include "rendering/rendering_scene.h"
#include "rendering/sampler.h"
#include "rendering/surface_integrator_support.h"
#include "util/scoped_flag.h"

namespace pelarn {

namespace {

// Russian roulette past the first segments: true when the path ends here; a path
// that goes on carries the light of those that ended.
bool path_ends(int segment, color_t<float>& throughput, rendering_scene& scene)
{
    // Segments count from 1, so segments 1 and 2 always go on and segment 3 is the first that can
    // end here.
    if (segment <= path_trace_integrator::roulette_start_segment)
        return false;
    if (scene.uniform() >= path_trace_integrator::roulette_survival)
        return true;
    // Keeps the average unbiased: a throughput of 0.3 goes on as 0.6 half the time and as nothing
    // otherwise, which is 0.3 on average.
    throughput *= 1.0f / path_trace_integrator::roulette_survival;
    return false;
}

} // namespace

path_trace_integrator::path_trace_integrator(irradiance_cache* cache) : cache_(cache) {}

color_t<float> path_trace_integrator::radiance(const ray_hit& hit, rendering_scene& scene)
{
    if (in_path_)
        return vertex_radiance(hit, scene);
    // One bsdf for the direct and the indirect part: making it is a handful of heap
    // allocations, at every shaded point.
    const std::unique_ptr<bsdf> b = make_hit_bsdf(hit, scene);
    const color_t<float> direct = direct_.radiance(hit, *b, scene);
    return direct + (cache_ ? cached_irradiance(hit, *b, scene) : traced_paths(hit, *b, scene));
}

color_t<float> path_trace_integrator::vertex_radiance(const ray_hit& hit, rendering_scene& scene)
{
    // One sample per area light. Without a cache the paths gather the ambient
    // light's share themselves, so a vertex leaves it out.
    const bool old_single = direct_.single_light_sample();
    // The direct integrator also serves the first hit, so both settings are put back on the normal
    // way out and on an exception.
    const int old_types = direct_.light_types();
    direct_.set_single_light_sample(true);
    if (!cache_)
        direct_.set_light_types(whitted_integrator::area_and_delta_light_types);
    color_t<float> l;
    try {
        l = direct_.radiance(hit, scene);
    } catch (...) {
        direct_.set_single_light_sample(old_single);
        direct_.set_light_types(old_types);
        throw;
    }
    direct_.set_single_light_sample(old_single);
    direct_.set_light_types(old_types);
    return l;
}

color_t<float> path_trace_integrator::traced_paths(const ray_hit& hit, const bsdf& first, rendering_scene& scene)
{
    const int n = scene.settings().sampling_count;
    // Also keeps the division by n below away from zero.
    if (n < 1)
        return color_t<float>::black();
    color_t<float> sum;
    const scoped_flag in_path(in_path_);
    // Two slots are enough: a path needs only the vertex it leaves and the one it reaches. The
    // slots alternate, so the trace never overwrites the hit that v points to.
    ray_hit vertices[2];
    for (int p = 0; p < n; ++p) {
        color_t<float> f;
        vector wi;
        float pdf = 0.0f;
        int type = 0;
        // A path that fails here adds nothing but still counts in n, as does one that hits
        // nothing.
        if (!first.sample_f(-hit.direction, bsdf_component::non_specular, scene.uniform(), f, wi, pdf, type,
                            scene.sampler()))
            continue;
        const ray_hit* v = &hit;
        int next_slot = 0;
        color_t<float> throughput = color_t<float>::white();
        for (int segment = 1; pdf > 0.0f; ++segment) {
            ray_hit& next = vertices[next_slot];
            const float c = abs_cosine(*v, wi);
            if (!scene.trace(next, leaving_point(*v, wi), wi, ray_tracer::both_faces))
                break;
            const color_t<float> step = f * (c / pdf);
            // With throughput 0.5 and step 0.4, this vertex's light is weighted 0.2, which then
            // becomes the throughput of the next segment.
            sum += throughput * step * shade(next, scene);
            throughput *= step;
            // Tested after the light is added, so an ended path keeps what it gathered, and before
            // the next bsdf is allocated.
            if (path_ends(segment, throughput, scene))
                break;
            const std::unique_ptr<bsdf> b = make_hit_bsdf(next, scene);
            if (!b->sample_f(-next.direction, bsdf_component::non_specular, scene.uniform(), f, wi, pdf, type,
                             scene.sampler()))
                break;
            v = &next;
            next_slot ^= 1;
        }
    }
    return sum / static_cast<float>(n);
}

color_t<float> path_trace_integrator::cached_irradiance(const ray_hit& hit, const bsdf& first,
                                                        rendering_scene& scene)
{
    const int n = scene.settings().sampling_count;
    if (n < 1)
        return color_t<float>::black();
    color_t<float> e;
    if (!cache_->lookup(e, hit)) {
        float inverse_sum = 0.0f;
        {
            // The flag covers only the tracing; the block's end clears it before the cache insert.
            const scoped_flag in_path(in_path_);
            ray_hit vertices[2];
            for (int p = 0; p < n; ++p) {
                const ray_hit* v = &hit;
                int next_slot = 0;
                color_t<float> throughput = color_t<float>::white();
                for (int segment = 1;; ++segment) {
                    const std::unique_ptr<bsdf> vertex_bsdf = segment > 1 ? make_hit_bsdf(*v, scene) : nullptr;
                    const bsdf& b = segment > 1 ? *vertex_bsdf : first;
                    vector local;
                    float pdf = 0.0f;
                    scene.sampler().sample_cosine_hemisphere(local, pdf);
                    // Written as a negation so that a NaN pdf ends the path too.
                    if (!(pdf > 0.0f))
                        break;
                    const vector wi = b.to_world(local);
                    // The first surface's bsdf is left out, so that e is irradiance without regard
                    // to the view direction and can be reused by nearby hits.
                    if (segment > 1)
                        throughput *= b.f(-v->direction, wi, bsdf_component::all);
                    const float c = abs_cosine(*v, wi);
                    ray_hit& next = vertices[next_slot];
                    if (!scene.trace(next, leaving_point(*v, wi), wi, ray_tracer::both_faces))
                        break;
                    e += throughput * shade(next, scene) * (c / pdf);
                    throughput *= c / pdf;
                    // Only distances from the shaded point itself count: first hits at 2 and 4 add
                    // 0.5 + 0.25 = 0.75, and a miss adds nothing.
                    if (segment == 1)
                        inverse_sum += 1.0f / next.distance;
                    else if (path_ends(segment, throughput, scene))
                        break;
                    v = &next;
                    next_slot ^= 1;
                }
            }
        }
        e /= static_cast<float>(n);
        cache_->insert(e, hit.normal, hit.point, harmonic_mean_distance(n, inverse_sum));
    }
    // Cached and fresh irradiance both pass through here. Reflectance over pi turns irradiance
    // into diffuse radiance: 0.5 with an irradiance of 2 pi gives 1.
    return first.rho(-hit.direction, n, bsdf_component::diffuse_reflection, scene.sampler()) / integrator_pi * e;
}

} // namespace pelarn
