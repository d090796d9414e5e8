// How much of a light reaches a point: the shadow test that every light's
// `illuminate` applies, and the blend by the light's shadow strength.
#pragma once
#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

class ray_hit;
class rendering_scene;

// The fraction of light, per channel, that arrives at the point of `hit` from a light
// in the unit `direction`; `light_position` is null for a light at infinity. White
// when the scene's shadows are off. The shadow ray leaves the surface from just off it
// (`leaving_point`), so that neither the surface's size nor where it stands lets the
// surface shadow itself; from a record that did not come from a query, at its point.
color_t<float> trace_shadow_ray(rendering_scene& scene, const ray_hit& hit, const vector& direction,
                                const vector* light_position);

// colour x ((transmission - 1) x strength + 1) per channel: strength 0 ignores the
// shadow, 1 applies it fully. Inline: applied to every light sample.
inline color_t<float> attenuate_by_filter(const color_t<float>& colour, const color_t<float>& transmission,
                                          float strength)
{
    return colour * color_t<float>((transmission.r - 1.0f) * strength + 1.0f, (transmission.g - 1.0f) * strength + 1.0f,
                                   (transmission.b - 1.0f) * strength + 1.0f);
}

} // namespace pelarn
