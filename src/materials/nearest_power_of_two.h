// The texture size an image side is rescaled to, so that the same pixels serve
// OpenGL 1.x (which needs power-of-two textures) and the renderer.
#pragma once

namespace pelarn {

// With b the smallest power of two not below a: b when b - a < a - b/2, otherwise
// b/2 (a tie gives the smaller). std::logic_error "negative texture size" for a <= 0.
int nearest_power_of_two(int a);

} // namespace pelarn
