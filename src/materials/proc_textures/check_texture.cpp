#include "materials/proc_textures/check_texture.h"

#include <cmath>

namespace pelarn {

PELARN_REGISTER_TYPE(check_texture)

namespace {

// Every float of at least this magnitude is an even whole number.
constexpr float all_even_limit = 16777216.0f;

// Whether floor(x) is odd, without converting an out-of-range value to an
// integer. A value that is not finite counts as even.
bool floor_is_odd(float x)
{
    const float f = std::floor(x);
    if (!(std::fabs(f) < all_even_limit)) return false;
    return (static_cast<long>(f) & 1) != 0;
}

} // namespace

check_texture::check_texture()
{
    render_thumbnails();
}

check_texture::check_texture(const check_texture& other) : proc_texture(other)
{
    render_thumbnails();
}

color_t<float> check_texture::pattern_color(const vector& position, proc_texture_project_type projection) const
{
    const vector d = replace_ignored_axis(position - center(), projection, vector::zero());
    const vector s = size();
    // The parity of the sum of the cell indices is the parity of the count of odd
    // ones; an axis of size 0 is left out of the sum.
    bool odd = false;
    for (int i = 0; i < 3; ++i) {
        if (s[i] != 0.0f && floor_is_odd(d[i] / s[i])) odd = !odd;
    }
    return odd ? color2() : color1();
}

} // namespace pelarn
