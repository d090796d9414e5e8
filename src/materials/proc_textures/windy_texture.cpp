#include "materials/proc_textures/windy_texture.h"

#include <algorithm>
#include <cmath>

#include "io/document_serializer.h"
#include "materials/proc_textures/noise.h"

namespace pelarn {

PELARN_REGISTER_TYPE(windy_texture)

namespace {

// The modulating noise: few octaves at a fifth of the point's scale.
constexpr int wind_octaves = 3;
constexpr float wind_scale = 0.2f;
constexpr int detail_octaves = 6;

} // namespace

windy_texture::windy_texture()
{
    render_thumbnails();
}

windy_texture::windy_texture(const windy_texture& other) : proc_texture(other), roughness_(other.roughness_)
{
    render_thumbnails();
}

void windy_texture::set_roughness(const float& roughness)
{
    set_property(this, roughness_, roughness, "roughness", &windy_texture::roughness, &windy_texture::set_roughness);
}

void windy_texture::serialize(document_serializer& s)
{
    s.property("roughness", roughness_, roughness_);
    proc_texture::serialize(s);
}

color_t<float> windy_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    const vector c = center();
    const vector s = size();
    // The ignored coordinate is set to 0, not to the center's.
    const vector p = replace_ignored_axis(position, projection, vector::zero());
    // The point is scaled before the center is subtracted.
    const float wind = noise_fbm(wind_scale * p, c, s, roughness_, wind_octaves);
    const float detail = noise_fbm(p, c, s, roughness_, detail_octaves);
    return blend(std::min(std::fabs(detail) * std::fabs(wind), 1.0f));
}

} // namespace pelarn
