// A three-dimensional checkerboard of cubes of edge `size`, alternating color1 and
// color2.
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class check_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    check_texture();
    check_texture(const check_texture& other);

    check_texture* clone() const override { return new check_texture(*this); }

protected:
    color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const override;
};

} // namespace pelarn
