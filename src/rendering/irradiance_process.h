// One irradiance-cache lookup: weighs every sample it is shown by how well it fits
// the looked-up point and normal, and sums the usable ones.
#pragma once
#include <cmath>

#include "core/color.h"
#include "core/vector.h"
#include "rendering/irradiance_sample.h"

namespace pelarn {

class irradiance_process {
public:
    // `normal`: the shading normal of the point looked up.
    explicit irradiance_process(const vector& normal) : normal_(normal) {}

    // Always true: a lookup sees every sample that reaches its point. Defined here, as
    // the whole class, so that it is compiled into the tree's walk: no call per sample,
    // and the counts and sums belong to the walk alone, which keeps them mostly in
    // registers.
    bool visit_sample(const vector& point, const irradiance_sample& sample);

    // The weighted mean of the usable samples; black while their weights sum to 0.
    color_t<float> result() const
    {
        return weight_sum_ > 0.0f ? weighted_sum_ / weight_sum_ : color_t<float>();
    }

    int usable_count() const { return usable_count_; }
    int visited_count() const { return visited_count_; }
    float weight_sum() const { return weight_sum_; }
    const color_t<float>& weighted_sum() const { return weighted_sum_; }

private:
    vector normal_;
    int usable_count_ = 0;
    int visited_count_ = 0;
    float weight_sum_ = 0.0f;
    color_t<float> weighted_sum_;
};

inline bool irradiance_process::visit_sample(const vector& point, const irradiance_sample& sample)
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

} // namespace pelarn
