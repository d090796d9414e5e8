// The numbers every light shares: π as the lights take it, the luminance by which a
// light's strength becomes one number, and the random numbers they draw from the
// calling thread's scene.
#pragma once
#include <cmath>

#include "core/color.h"
#include "core/vector.h"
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

// A unit direction uniform over the sphere, or over the half towards `front` when it
// is given: points of the cube [-1, 1)³, drawn z first, until one lies in the unit
// ball off its centre (and not behind the plane normal to *front).
inline vector uniform_sphere_direction(rendering_scene& scene, const vector* front)
{
    vector v;
    float l2 = 0.0f;
    do {
        v.z = signed_uniform(scene);
        v.y = signed_uniform(scene);
        v.x = signed_uniform(scene);
        l2 = v.length2();
    } while (!(l2 > 0.0f && l2 <= 1.0f) || (front && dot_product(v, *front) < 0.0f));
    return v / std::sqrt(l2);
}

} // namespace pelarn
