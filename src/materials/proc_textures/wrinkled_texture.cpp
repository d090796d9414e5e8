/*
 * Computes a noise-driven blend weight per lookup from the base's placement and this class's
 * roughness. Both constructors finish by rendering the thumbnails, and the thumbnails and colour
 * lookups share pattern_color.
 */
#include "materials/proc_textures/wrinkled_texture.h"

#include <algorithm>

#include "io/document_serializer.h"
#include "materials/proc_textures/noise.h"

namespace pelarn {

PELARN_REGISTER_TYPE(wrinkled_texture)

namespace {

constexpr int wrinkle_octaves = 8;

} // namespace

wrinkled_texture::wrinkled_texture()
{
    // Called here because during the base constructor the virtual pattern_color does not yet reach
    // this class.
    render_thumbnails();
}

wrinkled_texture::wrinkled_texture(const wrinkled_texture& other) : proc_texture(other), roughness_(other.roughness_)
{
    render_thumbnails();
}

void wrinkled_texture::set_roughness(const float& roughness)
{
    set_property(this, roughness_, roughness, "roughness", &wrinkled_texture::roughness,
                 &wrinkled_texture::set_roughness);
}

void wrinkled_texture::serialize(document_serializer& s)
{
    s.property("roughness", roughness_, roughness_);
    proc_texture::serialize(s);
}

color_t<float> wrinkled_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    // The ignored coordinate is set to 0, not to the center's.
    const vector p = replace_ignored_axis(position, projection, vector::zero());
    const float t = std::clamp(noise_fbm(p, center(), size(), roughness_, wrinkle_octaves), -1.0f, 1.0f);
    // With the default white and black, t = 0.25 gives 0.75 per channel, while t = -1 gives 1 * 2
    // + 0 * -1 = 2, brighter than white.
    return blend(t);
}

} // namespace pelarn
