/*
 * Computes marble as a sine wave over a stripe coordinate whose phase is pushed by fractal noise.
 * The projection selects the coordinate and the period, and the resulting weight in 0..1 goes to
 * blend.
 */
#include "materials/proc_textures/marble_texture.h"

#include <cmath>
#include <stdexcept>

#include "io/document_serializer.h"
#include "materials/proc_textures/noise.h"

namespace pelarn {

PELARN_REGISTER_TYPE(marble_texture)

namespace {

// With a factor of 1.99 per octave, the last runs at about 124 times the base frequency. Each
// color costs this many noise lookups.
constexpr int marble_octaves = 8;
constexpr float two_pi = 6.2831855f;

} // namespace

marble_texture::marble_texture()
{
    render_thumbnails();
}

marble_texture::marble_texture(const marble_texture& other)
    : proc_texture(other), roughness_(other.roughness_), variation_(other.variation_)
{
    render_thumbnails();
}

void marble_texture::set_roughness(const float& roughness)
{
    set_property(this, roughness_, roughness, "roughness", &marble_texture::roughness,
                 &marble_texture::set_roughness);
}

void marble_texture::set_variation(const float& variation)
{
    set_property(this, variation_, variation, "variation", &marble_texture::variation,
                 &marble_texture::set_variation);
}

void marble_texture::serialize(document_serializer& s)
{
    s.property("roughness", roughness_, roughness_);
    s.property("variation", variation_, variation_);
    proc_texture::serialize(s);
}

color_t<float> marble_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    const vector c = center();
    const vector s = size();
    // The stripe coordinate g runs across the stripes; L is the stripe period.
    float g = 0.0f;
    float length = 0.0f;
    switch (projection) {
    case proc_texture_project_type::xy:
    case proc_texture_project_type::uv:
        // Taken from the position itself, not relative to the center: in the flat projections the
        // center moves only the noise.
        g = position.y;
        length = s.y;
        break;
    case proc_texture_project_type::yz:
        g = position.z;
        length = s.z;
        break;
    case proc_texture_project_type::zx:
        g = position.x;
        length = s.x;
        break;
    case proc_texture_project_type::xyz: {
        // With equal sizes s, a point at distance r along an axis gives g / length = r / s, so
        // rings are s apart there; on a diagonal between two axes they are 1.41 s apart.
        const vector d = position - c;
        g = d.length2();
        length = std::fabs(d.x * s.x) + std::fabs(d.y * s.y) + std::fabs(d.z * s.z);
        break;
    }
    default:
        // The bare message: scripts and panels show it as it stands.
        throw std::runtime_error("invalid proc_texture_project_type");
    }
    const float h = noise_fbm(position, c, s, roughness_, marble_octaves);
    // The length cancels out of the noise term, so the bend in periods does not depend on the
    // stripe size: variation 0.1 and h = 0.25 shift the phase by about 0.99 radians. At length 0
    // the middle weight avoids a division by zero.
    const float m =
        length == 0.0f ? 0.5f : 0.5f + 0.5f * std::sin(two_pi * (g + variation_ * two_pi * length * h) / length);
    return blend(m);
}

} // namespace pelarn
