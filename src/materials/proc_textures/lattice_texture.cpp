#include "materials/proc_textures/lattice_texture.h"

#include <cmath>

#include "io/document_serializer.h"

namespace pelarn {

PELARN_REGISTER_TYPE(lattice_texture)

lattice_texture::lattice_texture()
{
    render_thumbnails();
}

lattice_texture::lattice_texture(const lattice_texture& other)
    : proc_texture(other), lattice_width_(other.lattice_width_)
{
    render_thumbnails();
}

void lattice_texture::set_lattice_width(const float& width)
{
    set_property(this, lattice_width_, width, "lattice_width", &lattice_texture::lattice_width,
                 &lattice_texture::set_lattice_width);
}

void lattice_texture::serialize(document_serializer& s)
{
    s.property("lattice_width", lattice_width_, lattice_width_);
    proc_texture::serialize(s);
}

color_t<float> lattice_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    const float w = lattice_width_;
    const vector d = position - center();
    const vector s = size();
    // The ignored axis sits in the middle of the gap between bars, so it never
    // lies in a bar unless the bars fill the whole cell.
    const int ignored = ignored_axis(projection);
    for (int i = 0; i < 3; ++i) {
        const float f = i == ignored ? (w + 1.0f) / 2.0f : d[i] / s[i];
        // A zero size makes f infinite or undefined; the comparison is then false.
        if (w > f - std::floor(f)) return color2();
    }
    return color1();
}

} // namespace pelarn
