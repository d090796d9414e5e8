// Wind-swept streaks: detailed fractal noise whose strength is modulated by a
// coarse, low-frequency fractal noise, blending color1 into color2.
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class windy_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    windy_texture();
    windy_texture(const windy_texture& other);

    windy_texture* clone() const override { return new windy_texture(*this); }

    // The persistence of the noise's octaves.
    float roughness() const { return roughness_; }
    void set_roughness(const float& roughness);

    void serialize(document_serializer& s) override;

protected:
    color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const override;

private:
    float roughness_ = 0.5f;
};

} // namespace pelarn
