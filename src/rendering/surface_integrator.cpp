#include "rendering/surface_integrator.h"

#include <stdexcept>

#include "rendering/path_trace_integrator.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/whitted_integrator.h"
#include "util/error.h"

namespace pelarn {

std::unique_ptr<surface_integrator> make_surface_integrator(pelarn_renderer& renderer)
{
    if (!renderer.use_gi())
        return std::make_unique<whitted_integrator>();
    irradiance_cache* cache = renderer.use_cache() ? &renderer.irradiance_cache() : nullptr;
    if (renderer.gi_algorithm() == gi_path_tracing)
        return std::make_unique<path_trace_integrator>(cache);
    PELARN_THROW(std::logic_error, "photon map not available");
}

} // namespace pelarn
