// The face of a material that the renderer shades with. The rendering threads call
// it concurrently, so implementations only read the material.
#pragma once
#include "core/color.h"

namespace pelarn {

class bsdf;
class ray_hit;
class rendering_scene;

class rendering_material {
public:
    virtual ~rendering_material() = default;

    // The radiance leaving the hit toward the ray's origin: what the scene's surface
    // integrator finds there plus the material's own terms. May change the hit's
    // shading normal for the duration of the call.
    virtual color_t<float> shade(ray_hit& hit, rendering_scene& scene) const = 0;
    // A new scattering function at the hit, owned by the caller.
    virtual bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const = 0;
    // True when the surface is cut away at a candidate hit, so the ray goes on.
    virtual bool is_trimmed(const ray_hit& hit) const = 0;
    // False when is_trimmed is false at every hit: the tracer then skips filling in a
    // candidate hit just to ask it. True unless a material knows better.
    virtual bool may_trim() const { return true; }
};

} // namespace pelarn
