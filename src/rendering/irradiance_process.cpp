#include "rendering/irradiance_process.h"

#include <cmath>

namespace pelarn {

bool irradiance_process::visit_sample(const vector& point, const irradiance_sample& sample)
{
    ++visited_count_;
    const vector d = point - sample.position;
    const float t = d.length2();
    // A sample at the very point looked up is the one being replaced, not a neighbour.
    if (t > sample.radius * sample.radius || t == 0.0f) return true;
    const float c = dot_product(sample.normal, normal_);
    if (c <= 0.0f) return true;
    // The distance along the mean normal punishes samples on a step of the surface
    // more than samples beside the point on the same plane.
    const vector m = (normal_ + sample.normal).get_normalized();
    const float e = (std::sqrt(t) + std::fabs(dot_product(m, d))) / (c * sample.radius);
    if (!(e <= 1.0f)) return true;
    ++usable_count_;
    const float w = 1.0f - e;
    weighted_sum_ += sample.irradiance * w;
    weight_sum_ += w;
    return true;
}

color_t<float> irradiance_process::result() const
{
    return weight_sum_ > 0.0f ? weighted_sum_ / weight_sum_ : color_t<float>();
}

} // namespace pelarn
