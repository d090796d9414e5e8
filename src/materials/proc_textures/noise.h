// The gradient noise of the procedural textures and its fractal sums. Pure functions
// over a fixed table: the rendering threads call them concurrently, and they
// allocate nothing.
#pragma once
#include <array>
#include <cstdint>

#include "core/vector.h"

namespace pelarn {

// 512 entries: a permutation of 0..255, then the same 256 entries again, so that a
// lattice index one past 255 still reads inside the table.
extern const std::array<std::int32_t, 512> noise_permutation;

// The gradient dotted with the corner offset (a, b, c) for a hash h in 0..15.
float noise_grad(int h, float a, float b, float c);

// Gradient noise at a point of texture space, in about -1..1; 0 at every lattice
// point, period 256 in each axis.
float perlin_noise(const vector& q);

// The texture-space point of a world point: (p - center) / size per axis, 0 on an
// axis whose size is 0 so that the axis drops out instead of dividing by zero.
vector noise_space_point(const vector& p, const vector& center, const vector& size);

// perlin_noise of the texture-space point of p.
float noise_at(const vector& p, const vector& center, const vector& size);

// Sum of `octaves` noise values, each at 1.99 times the frequency and `persistence`
// times the amplitude of the one before; 0 for no octaves.
float noise_fbm(const vector& p, const vector& center, const vector& size, float persistence, int octaves);

// As noise_fbm, summing the absolute values of the noise.
float noise_turbulence(const vector& p, const vector& center, const vector& size, float persistence,
                       int octaves);

} // namespace pelarn
