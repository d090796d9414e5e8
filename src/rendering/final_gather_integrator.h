// Direct light plus one bounce of indirect light gathered by rays whose hits answer
// from the photon map; optionally the gathered irradiance is kept in an irradiance
// cache and reused nearby, and the caustic photons are added at the shaded point.
#pragma once
#include "rendering/surface_integrator.h"
#include "rendering/whitted_integrator.h"

namespace pelarn {

class bsdf;
class irradiance_cache;
class photon_map;

class final_gather_integrator : public surface_integrator {
public:
    // `cache` may be null; neither is owned.
    final_gather_integrator(const photon_map& photons, irradiance_cache* cache, bool use_caustic_photons);

    color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) override;

    bool use_caustic_photons() const { return use_caustic_photons_; }
    irradiance_cache* cache() const { return cache_; }

private:
    // The indirect light gathered afresh at the hit, ray by ray.
    color_t<float> gathered(const ray_hit& hit, const bsdf& b, rendering_scene& scene);
    // The irradiance of the cache, gathered and inserted where the cache cannot answer.
    color_t<float> cached_irradiance(const ray_hit& hit, const bsdf& b, rendering_scene& scene);

    whitted_integrator direct_;
    const photon_map& photons_;
    irradiance_cache* cache_;
    // Set while the rays of one shaded point are out: their hits answer cheaply.
    bool gathering_ = false;
    bool use_caustic_photons_;
};

} // namespace pelarn
