// One octave of gradient noise, blending color1 (noise -1) into color2 (noise 1).
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class noise_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    noise_texture();
    noise_texture(const noise_texture& other);

    noise_texture* clone() const override { return new noise_texture(*this); }

protected:
    color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const override;
};

} // namespace pelarn
