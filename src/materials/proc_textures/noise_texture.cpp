#include "materials/proc_textures/noise_texture.h"

#include "materials/proc_textures/noise.h"

namespace pelarn {

PELARN_REGISTER_TYPE(noise_texture)

noise_texture::noise_texture()
{
    render_thumbnails();
}

noise_texture::noise_texture(const noise_texture& other) : proc_texture(other)
{
    render_thumbnails();
}

color_t<float> noise_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    const vector c = center();
    // The ignored coordinate is the center's, so it drops out of the texture space.
    const float n = noise_at(replace_ignored_axis(position, projection, c), c, size());
    return blend((n + 1.0f) / 2.0f);
}

} // namespace pelarn
