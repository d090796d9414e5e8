/*
 * Colors a point by whether it falls inside a jittered dot around its nearest lattice point. The
 * point is brought into texture space, where cells have edge 1, and its offset from the moved dot
 * center is compared with the radius.
 */
#include "materials/proc_textures/dot_texture.h"

#include <cmath>

#include "io/document_serializer.h"
#include "materials/proc_textures/noise.h"

namespace pelarn {

PELARN_REGISTER_TYPE(dot_texture)

dot_texture::dot_texture()
{
    // Called here because a virtual call from the base constructor would not reach this class's
    // pattern_color.
    render_thumbnails();
}

dot_texture::dot_texture(const dot_texture& other) : proc_texture(other), shift_(other.shift_), radius_(other.radius_)
{
    render_thumbnails();
}

void dot_texture::set_shift(const float& shift)
{
    set_property(this, shift_, shift, "shift", &dot_texture::shift, &dot_texture::set_shift);
}

void dot_texture::set_radius(const float& radius)
{
    set_property(this, radius_, radius, "radius", &dot_texture::radius, &dot_texture::set_radius);
}

void dot_texture::serialize(document_serializer& s)
{
    s.property("shift", shift_, shift_);
    s.property("radius", radius_, radius_);
    proc_texture::serialize(s);
}

color_t<float> dot_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    const vector q =
        replace_ignored_axis(noise_space_point(position, center(), size()), projection, vector::zero());
    // The nearest lattice point, and its dot's jitter from three decorrelated noise
    // lookups around it.
    const float i = std::floor(q.x + 0.5f);
    const float j = std::floor(q.y + 0.5f);
    const float k = std::floor(q.z + 0.5f);
    // The offsets are fractional because the noise is 0 at whole coordinates, which would leave
    // each dot unmoved.
    const float nx = perlin_noise(vector(i + 1.5f, j + 2.8f, k + 6.2f));
    const float ny = perlin_noise(vector(i + 4.6f, j + 9.3f, k + 1.5f));
    const float nz = perlin_noise(vector(i + 8.1f, j + 0.9f, k + 2.8f));
    // With q.x = 2.7, i = 3, nx = 0.5 and a shift of 0.2, the dot center is at 3.1 and e.x is
    // -0.4.
    const vector e(q.x - (i + nx * shift_), q.y - (j + ny * shift_), q.z - (k + nz * shift_));
    // Written so that an undefined comparison lands outside the dot.
    return e.length2() < radius_ * radius_ ? color1() : color2();
}

} // namespace pelarn
