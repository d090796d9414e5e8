/*
 * Turns the renderer's settings into one concrete integrator. The global illumination switch is
 * read first, so the algorithm and cache settings have no effect while it is off.
 */
#include "rendering/surface_integrator.h"

#include "rendering/final_gather_integrator.h"
#include "rendering/path_trace_integrator.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/photon_map_integrator.h"
#include "rendering/whitted_integrator.h"

namespace pelarn {

std::unique_ptr<surface_integrator> make_surface_integrator(pelarn_renderer& renderer)
{
    if (!renderer.use_gi())
        return std::make_unique<whitted_integrator>();
    // Null means no caching. Otherwise the pointer refers to the renderer's own cache, and the
    // photon map case below leaves it unused.
    irradiance_cache* cache = renderer.use_cache() ? &renderer.irradiance_cache() : nullptr;
    switch (renderer.gi_algorithm()) {
    case gi_path_tracing:
        return std::make_unique<path_trace_integrator>(cache);
    case gi_photon_map:
        return std::make_unique<photon_map_integrator>(renderer.photon_map());
    default:
        return std::make_unique<final_gather_integrator>(renderer.photon_map(), cache,
                                                         renderer.use_caustic_photons());
    }
}

} // namespace pelarn
