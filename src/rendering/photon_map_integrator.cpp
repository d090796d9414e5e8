/*
 * Sums a photon estimate and a Whitted result, whose light types the constructor restricts.
 */
#include "rendering/photon_map_integrator.h"

#include "rendering/photon_map.h"

namespace pelarn {

photon_map_integrator::photon_map_integrator(const photon_map& photons) : photons_(photons)
{
    // Without this, lights already present in the photon estimate would be counted twice.
    ambient_and_specular_.set_light_types(whitted_integrator::ambient_light_types);
}

color_t<float> photon_map_integrator::radiance(const ray_hit& hit, rendering_scene& scene)
{
    return ambient_and_specular_.radiance(hit, scene) + photons_.estimate(hit, scene, photon_map::all_maps);
}

} // namespace pelarn
