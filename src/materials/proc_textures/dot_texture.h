// Round dots of `radius` (in texture-space units) on the lattice points of texture
// space, each moved by up to `shift` in a noise-chosen direction; color1 inside a
// dot, color2 around.
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class dot_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    dot_texture();
    dot_texture(const dot_texture& other);

    dot_texture* clone() const override { return new dot_texture(*this); }

    float shift() const { return shift_; }
    void set_shift(const float& shift);
    float radius() const { return radius_; }
    void set_radius(const float& radius);

    void serialize(document_serializer& s) override;

protected:
    color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const override;

private:
    float shift_ = 0.0f;
    float radius_ = 0.35f;
};

} // namespace pelarn
