// How much light leaves a surface point toward the viewer. Each rendering scene owns
// one integrator, chosen by the renderer's settings when the scene is made; the
// materials ask it from their shading, and the integrators shade the surfaces their
// own rays meet through those materials again, so a call may be re-entered for a
// secondary hit on the same thread.
#pragma once
#include "core/color.h"

namespace pelarn {

class ray_hit;
class rendering_scene;

class surface_integrator {
public:
    virtual ~surface_integrator() = default;

    // The radiance leaving `hit` toward -hit.direction; the hit's bsdf is already made.
    virtual color_t<float> radiance(const ray_hit& hit, rendering_scene& scene) = 0;
};

} // namespace pelarn
