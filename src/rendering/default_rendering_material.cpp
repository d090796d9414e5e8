/*
 * Supplies one shared material without state of its own: shading is left to the scene, and
 * reflection is built anew for each hit.
 */
#include "rendering/default_rendering_material.h"

#include "rendering/bsdf.h"
#include "rendering/lambertian.h"
#include "rendering/ray_hit.h"
#include "rendering/rendering_scene.h"

namespace pelarn {

const default_rendering_material& default_rendering_material::instance()
{
    static const default_rendering_material material;
    return material;
}

color_t<float> default_rendering_material::shade(ray_hit& hit, rendering_scene& scene) const
{
    return scene.radiance(hit);
}

bsdf* default_rendering_material::make_bsdf(const ray_hit& hit, rendering_scene&) const
{
    // No pointer to the new object is kept here, so ownership passes to the caller.
    auto* b = new bsdf(hit.normal);
    b->add(new lambertian(color_t<float>::white()));
    return b;
}

} // namespace pelarn
