// A lattice of bars: in each cell of edge `size`, the lower `lattice_width` part
// of the cell along any counted axis is a bar of color2; the rest is color1.
#pragma once
#include "materials/proc_textures/proc_texture.h"

namespace pelarn {

class lattice_texture : public proc_texture {
public:
    PELARN_DECLARE_TYPE();

    lattice_texture();
    lattice_texture(const lattice_texture& other);

    lattice_texture* clone() const override { return new lattice_texture(*this); }

    // The bar thickness as a fraction of the cell; 0 gives no bars, 1 or more only bars.
    float lattice_width() const { return lattice_width_; }
    void set_lattice_width(const float& width);

    void serialize(document_serializer& s) override;

protected:
    color_t<float> pattern_color(const vector& position, proc_texture_project_type projection) const override;

private:
    float lattice_width_ = 0.5f;
};

} // namespace pelarn
