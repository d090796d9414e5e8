// One irradiance value of the irradiance cache, with where it was computed and how
// far it may be reused.
#pragma once
#include "core/color.h"
#include "core/vector.h"

namespace pelarn {

struct irradiance_sample {
    color_t<float> irradiance;
    // The shading normal of the point where it was gathered.
    vector normal;
    vector position;
    // The validity radius, already clamped by the cache.
    float radius = 0.0f;
};

} // namespace pelarn
