// The binder that shares each vertex among its max_joint nearest joints, each
// weighted by 1 / distance^falloff_rate, the weights summing to 1.
//
// A vertex that lies on a bone (distance 0) would get an infinite weight there and
// NaN weights after the division; it goes wholly to the joints at distance 0 instead,
// shared equally when several are.
#pragma once
#include "models/skin/skin_binder.h"

namespace pelarn {

class smooth_skin_binder : public skin_binder {
public:
    static constexpr int default_max_joint = 3;
    static constexpr float default_falloff_rate = 10.0f;

    int max_joint() const { return max_joint_; }
    void set_max_joint(int n) { max_joint_ = n; }
    float falloff_rate() const { return falloff_rate_; }
    void set_falloff_rate(float rate) { falloff_rate_ = rate; }

    // `weights` must already hold one entry per joint: it is written by joint index.
    using skin_binder::bind;
    void bind(const vector& point, const joint_bones& bones, std::vector<float>& weights) override;

private:
    int max_joint_ = default_max_joint;
    float falloff_rate_ = default_falloff_rate;
};

} // namespace pelarn
