// Light read from the photon map at every shaded point, plus ambient light and mirror
// and refraction rays; the area and delta lights arrive only through their photons.
#pragma once
#include "rendering/surface_integrator.h"
#include "rendering/whitted_integrator.h"

namespace pelarn {

class photon_map;

class photon_map_integrator : public surface_integrator {
public:
    // Not owned.
    explicit photon_map_integrator(const photon_map& photons);

    color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) override;

private:
    const photon_map& photons_;
    whitted_integrator ambient_and_specular_;
};

} // namespace pelarn
