// The ambient light a render adds when the scene brings no light of its own: a
// constant grey from every direction, unshadowed.
#pragma once
#include "core/color.h"
#include "rendering/rendering_light.h"

namespace pelarn {

class default_ambient_light : public rendering_light {
public:
    static constexpr float default_level = 0.2f;

    color_t<float> color() const { return color_; }

    int light_type() const override { return ambient_light_type; }
    int sampling_count() const override { return 0; }
    // The colour; direction zero, pdf 1.
    color_t<float> illuminate(const ray_hit& hit, rendering_scene& scene, vector& direction,
                              float& pdf) const override;
    void prepare(rendering_scene&) override {}
    bool is_used_in_rendering() const override { return true; }

private:
    color_t<float> color_{default_level, default_level, default_level};
};

} // namespace pelarn
