/*
 * Turns uniform numbers into points, directions and table indices, each with its density or
 * probability. The shapes build on one another: the ball rejects points of the cube, and the
 * hemisphere folds the sphere. Each draw advances either the generator or one of three Halton
 * indices, so the order and number of calls decide what later calls return.
 */
#include "rendering/sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/angle.h"
#include "rendering/radical_inverse.h"

namespace pelarn {

sampler::sampler(std::uint32_t seed, bool quasi_random) : quasi_random_(quasi_random), generator_(seed) {}

int sampler::take(halton_state& state)
{
    if (state.index <= 0)
        state.index = 1;
    const int k = state.index;
    // Wraps to 1 rather than overflowing.
    state.index = k == std::numeric_limits<int>::max() ? 1 : k + 1;
    return k;
}

float sampler::uniform()
{
    return uniform_(generator_);
}

void sampler::draw_2d(float& a, float& b)
{
    // Both coordinates come from the same index in different bases; separate indices would break
    // the pairing of the sequence.
    if (quasi_random_) {
        const int k = take(halton_2d_);
        a = radical_inverse(k, 2);
        b = radical_inverse(k, 3);
    } else {
        a = uniform();
        b = uniform();
    }
}

void sampler::sample_cube(vector& p, float& pdf)
{
    if (quasi_random_) {
        const int k = take(halton_3d_);
        p = vector(radical_inverse(k, 2), radical_inverse(k, 3), radical_inverse(k, 5)) * 2.0f -
            vector(1.0f, 1.0f, 1.0f);
    } else {
        // The order z, y, x is part of the result: changing it gives other points for the same
        // seed.
        p.z = 2.0f * uniform() - 1.0f;
        p.y = 2.0f * uniform() - 1.0f;
        p.x = 2.0f * uniform() - 1.0f;
    }
    pdf = cube_pdf;
}

void sampler::sample_ball(vector& p, float& pdf)
{
    // About 52 percent of the cube's points (pi / 6) lie in the ball, so a call takes a varying
    // number of draws. The cube's density is then replaced by the ball's.
    do {
        sample_cube(p, pdf);
    } while (p.x * p.x + p.y * p.y + p.z * p.z > 1.0f);
    pdf = ball_pdf;
}

void sampler::sample_sphere(vector& d, float& pdf)
{
    float a;
    float b;
    draw_2d(a, b);
    // Equal slices of a sphere's height have equal area, so a uniform y with a uniform angle
    // covers it evenly.
    const float y = 2.0f * a - 1.0f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float phi = 2.0f * pi * b;
    d = vector(r * std::sin(phi), y, r * std::cos(phi));
    pdf = sphere_pdf;
}

void sampler::sample_hemisphere(vector& d, float& pdf)
{
    sample_sphere(d, pdf);
    // Folding the lower half onto the upper one doubles the density.
    d.y = std::fabs(d.y);
    pdf = hemisphere_pdf;
}

void sampler::sample_cosine_hemisphere(vector& d, float& pdf)
{
    // Concentric mapping of the square onto the disc, lifted to the hemisphere.
    float a;
    float b;
    do {
        draw_2d(a, b);
    } while (a == 0.0f || b == 0.0f);
    const float sx = 2.0f * a - 1.0f;
    const float sy = 2.0f * b - 1.0f;
    float r;
    float h;
    // The square's diagonals cut it into four wedges; r is the distance from the centre along the
    // wedge's main axis, and h counts eighths of a turn. For a = 0.25 and b = 0.5, sx is -0.5 and
    // sy is 0, so r = 0.5, h = 4 and the angle is pi.
    if (sx >= -sy) {
        if (sy < sx) {
            r = sx;
            h = sy / sx;
            if (sy <= 0.0f)
                h += 8.0f;
        } else {
            r = sy;
            // The centre of the square has no angle; any will do.
            h = sy != 0.0f ? 2.0f - sx / sy : 0.0f;
        }
    } else if (sy >= sx) {
        r = -sx;
        h = 4.0f + sy / sx;
    } else {
        r = -sy;
        h = 6.0f - sx / sy;
    }
    const float angle = h * pi / 4.0f;
    const float y = std::sqrt(std::max(0.0f, 1.0f - r * r));
    d = vector(r * std::sin(angle), y, r * std::cos(angle));
    pdf = y / pi;
}

int sampler::sample_discrete(const std::vector<float>& cumulative, float& probability)
{
    const float u = quasi_random_ ? radical_inverse(take(halton_1d_), 2) : uniform();
    const auto m = static_cast<int>(cumulative.size());
    // With the table 0.2, 0.5, 1 a draw of 0.35 gives index 1 and probability 0.3. An entry equal
    // to the one before it is not chosen, since the search stops at the first of equals.
    const int i = static_cast<int>(std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin());
    if (i == m)
        probability = 1.0f - (m > 0 ? cumulative[static_cast<std::size_t>(m - 1)] : 0.0f);
    else if (i == 0)
        probability = cumulative[0];
    else
        probability = cumulative[static_cast<std::size_t>(i)] - cumulative[static_cast<std::size_t>(i - 1)];
    return i;
}

} // namespace pelarn
