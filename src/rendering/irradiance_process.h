// One irradiance-cache lookup: weighs every sample it is shown by how well it fits
// the looked-up point and normal, and sums the usable ones.
#pragma once
#include "core/color.h"
#include "core/vector.h"
#include "rendering/irradiance_sample.h"

namespace pelarn {

class irradiance_process {
public:
    // `normal`: the shading normal of the point looked up.
    explicit irradiance_process(const vector& normal) : normal_(normal) {}

    // Always true: a lookup sees every sample on its path.
    bool visit_sample(const vector& point, const irradiance_sample& sample);

    // The weighted mean of the usable samples; black while their weights sum to 0.
    color_t<float> result() const;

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

} // namespace pelarn
