// The material of triangles handed to the renderer without one: white lambertian
// reflection and nothing of its own, so such a surface shows the light the scene's
// integrator finds. One instance serves the whole program and outlives every render.
#pragma once
#include "materials/rendering_material.h"

namespace pelarn {

class default_rendering_material : public rendering_material {
public:
    // Made on first use, destroyed at program exit.
    static const default_rendering_material& instance();

    // The integrator's radiance at the hit, nothing added.
    color_t<float> shade(ray_hit& hit, rendering_scene& scene) const override;
    // One white lambertian lobe in the frame of the hit's shading normal.
    bsdf* make_bsdf(const ray_hit& hit, rendering_scene& scene) const override;
    bool is_trimmed(const ray_hit&) const override { return false; }
    bool may_trim() const override { return false; }
};

} // namespace pelarn
