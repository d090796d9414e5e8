// Direct light plus indirect light carried by random paths, ended by Russian roulette;
// optionally the paths estimate irradiance that an irradiance cache keeps and reuses
// nearby.
#pragma once
#include "rendering/surface_integrator.h"
#include "rendering/whitted_integrator.h"

namespace pelarn {

class bsdf;
class irradiance_cache;

class path_trace_integrator : public surface_integrator {
public:
    // A path survives each vertex past this one with probability 1/2 and then carries
    // twice the light.
    static constexpr int roulette_start_segment = 2;
    static constexpr float roulette_survival = 0.5f;

    // `cache` may be null and is not owned.
    explicit path_trace_integrator(irradiance_cache* cache);

    color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) override;

    irradiance_cache* cache() const { return cache_; }

private:
    // A path vertex: one light sample per area light.
    color_t<float> vertex_radiance(const ray_hit& hit, rendering_scene& scene);
    // The indirect parts, given the hit's bsdf.
    color_t<float> traced_paths(const ray_hit& hit, const bsdf& first, rendering_scene& scene);
    color_t<float> cached_irradiance(const ray_hit& hit, const bsdf& first, rendering_scene& scene);

    whitted_integrator direct_;
    irradiance_cache* cache_;
    // Set while the paths of one shaded point are out: their vertices answer cheaply.
    bool in_path_ = false;
};

} // namespace pelarn
