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

    // The sample tree keeps the sample's ball in place of its position and radius: a
    // lookup's weight is 0 beyond the radius (its error there is more than 1 whatever
    // the normals), so the sample reaches exactly the points within its radius.
    struct rest_type {
        color_t<float> irradiance;
        vector normal;
    };
    const vector& ball_centre() const { return position; }
    float ball_reach() const { return radius; }
    rest_type rest() const { return rest_type{irradiance, normal}; }
    static irradiance_sample with_ball(const rest_type& rest, const vector& centre, float reach)
    {
        return irradiance_sample{rest.irradiance, rest.normal, centre, reach};
    }
};

} // namespace pelarn
