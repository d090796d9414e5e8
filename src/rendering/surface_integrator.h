// How much light leaves a surface point toward the viewer. Each rendering scene owns
// one integrator, chosen by the renderer's settings when the scene is made; the
// materials ask it from their shading, and the integrators shade the surfaces their
// own rays meet through those materials again, so a call may be re-entered for a
// secondary hit on the same thread.
#pragma once
#include <memory>

#include "core/color.h"

namespace pelarn {

class pelarn_renderer;
class ray_hit;
class rendering_scene;

class surface_integrator {
public:
    virtual ~surface_integrator() = default;

    // The radiance leaving `hit` toward -hit.direction; the hit's bsdf is already made.
    virtual color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) = 0;
};

// The integrator a rendering scene of `renderer` works with, chosen by its settings:
// without global illumination `whitted_integrator`; with it path tracing (1), the
// photon map (2) or final gathering (any other value), the latter two over the
// renderer's photon map, path tracing and final gathering with its irradiance
// cache when the cache is on.
std::unique_ptr<surface_integrator> make_surface_integrator(pelarn_renderer& renderer);

} // namespace pelarn
