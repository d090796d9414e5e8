// The renderer's source of random points and directions with their probability
// densities. One per rendering scene, used by that scene's thread only.
//
// Numbers come from a Mersenne Twister, or, in quasi-random mode, from Halton
// sequences (bases 2; 2 and 3; 2, 3 and 5) whose index advances with every draw.
// Directions are in a local frame whose +y is the surface normal.
#pragma once
#include <cstdint>
#include <vector>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_01.hpp>

#include "core/angle.h"
#include "core/vector.h"

namespace pelarn {

class sampler {
public:
    // Densities of the uniform draws.
    static constexpr float cube_pdf = 0.125f;
    static constexpr float ball_pdf = 0.23873241f;       // 3 / (4 pi)
    static constexpr float sphere_pdf = 0.07957747f;     // 1 / (4 pi)
    static constexpr float hemisphere_pdf = 0.15915494f; // 1 / (2 pi)

    // The generator starts from `seed` (standard MT19937 seeding); the renderer
    // makes its samplers with quasi-random mode off.
    explicit sampler(std::uint32_t seed, bool quasi_random = false);

    bool quasi_random() const { return quasi_random_; }

    // The next number of the generator, in [0, 1).
    float uniform();

    // A point uniform in [-1, 1]^3.
    void sample_cube(vector& p, float& pdf);
    // A point uniform in the unit ball.
    void sample_ball(vector& p, float& pdf);
    // A unit direction uniform over the sphere.
    void sample_sphere(vector& d, float& pdf);
    // A unit direction uniform over the upper hemisphere (y >= 0).
    void sample_hemisphere(vector& d, float& pdf);
    // A unit direction over the upper hemisphere with density y / pi.
    void sample_cosine_hemisphere(vector& d, float& pdf);
    // An index into a cumulative table (non-decreasing, normally ending at 1): the
    // first entry at or above a uniform draw, with the probability of drawing it.
    // A draw beyond the last entry gives the table's size, which the caller rejects.
    int sample_discrete(const std::vector<float>& cumulative, float& probability);

private:
    struct halton_state {
        int index = 1;
    };

    // The next index of a sequence; an index that is not positive restarts at 1.
    static int take(halton_state& state);
    void draw_2d(float& a, float& b);

    bool quasi_random_;
    boost::random::mt19937 generator_;
    boost::random::uniform_01<float> uniform_;
    halton_state halton_1d_;
    halton_state halton_2d_;
    halton_state halton_3d_;
};

// The density of the cosine-weighted hemisphere at a unit direction: y / pi
// (negative below the surface).
inline float cosine_pdf(const vector& d)
{
    return d.y / pi;
}

} // namespace pelarn
