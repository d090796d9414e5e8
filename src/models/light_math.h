// The numbers every light shares: π as the lights take it, the luminance by which a
// light's strength becomes one number, and the random numbers they draw from the
// calling thread's scene.
#pragma once
#include "core/color.h"
#include "rendering/rendering_scene.h"

namespace pelarn {

// π in single precision, as every light's radiance and emission use it.
constexpr float light_pi = 3.1415927f;

// Y of a colour, summed in this order in single precision.
inline float light_luminance(const color_t<float>& c)
{
    return 0.58661f * c.g + 0.29891f * c.r + 0.11448f * c.b;
}

// A uniform number in [-1, 1) from the scene's generator.
inline float signed_uniform(rendering_scene& scene)
{
    return 2.0f * scene.uniform() - 1.0f;
}

} // namespace pelarn
