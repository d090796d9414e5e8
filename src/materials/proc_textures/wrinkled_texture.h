// Wrinkles: eight octaves of fractal noise clamped to -1..1 blend color1 into
// color2; negative sums extrapolate beyond color1, away from color2.
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class wrinkled_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    wrinkled_texture();
    wrinkled_texture(const wrinkled_texture& other);

    wrinkled_texture* clone() const override { return new wrinkled_texture(*this); }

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
