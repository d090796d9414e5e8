/*
 * Reads neither the hit nor the scene, so each query gets the same colour at any point.
 */
#include "rendering/default_ambient_light.h"

namespace pelarn {

color_t<float> default_ambient_light::illuminate(const ray_hit&, rendering_scene&, vector& direction,
                                                 float& pdf) const
{
    direction = vector();
    pdf = 1.0f;
    return color_;
}

} // namespace pelarn
