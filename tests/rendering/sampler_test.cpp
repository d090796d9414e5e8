// The sampler's draws follow the densities it reports, from its generator in the
// documented order or from its Halton sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "direction_histogram.h"
#include "rendering/radical_inverse.h"
#include "rendering/sampler.h"

namespace pelarn::test {
namespace {

// For the direction cases this is an average of 781 draws for each of the 16 by 16 histogram
// cells.
constexpr int sampler_draws = 200000;
constexpr float pi_f = 3.1415927f;

struct direction_case {
    const char* name;
    std::function<void(sampler&, vector&, float&)> draw;
    // The density the draw claims, and the one its directions must follow.
    std::function<float(const vector&)> density;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const direction_case& c, std::ostream* os) { *os << c.name; }

class sampler_direction_test : public ::testing::TestWithParam<direction_case> {};

TEST_P(sampler_direction_test, directions_follow_the_reported_density)
{
    const direction_case& c = GetParam();
    // A fixed seed repeats the same draws on every run, so this statistical check cannot pass one
    // time and fail the next.
    sampler s(20240611u);
    direction_histogram h(16, 16);
    int wrong_pdf = 0;
    for (int i = 0; i < sampler_draws; ++i) {
        vector d;
        // -1 is no valid density, so a draw that never writes its pdf is counted as wrong.
        float pdf = -1.0f;
        c.draw(s, d, pdf);
        h.add(d);
        // Mismatches are counted, not asserted one by one, so a broken case gives one failure
        // instead of up to 200000.
        if (std::fabs(pdf - c.density(d)) > 1e-4f)
            ++wrong_pdf;
    }
    EXPECT_EQ(wrong_pdf, 0);
    EXPECT_EQ(h.misfit(c.density), "");
}

// The hemisphere densities are cut to zero for d.y < 0 because cosine_pdf itself turns negative
// there. The case names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    sampler_draws, sampler_direction_test,
    ::testing::Values(
        direction_case{"sphere", [](sampler& s, vector& d, float& p) { s.sample_sphere(d, p); },
                       [](const vector&) { return sampler::sphere_pdf; }},
        direction_case{"hemisphere", [](sampler& s, vector& d, float& p) { s.sample_hemisphere(d, p); },
                       [](const vector& d) { return d.y >= 0.0f ? sampler::hemisphere_pdf : 0.0f; }},
        direction_case{"cosine_hemisphere", [](sampler& s, vector& d, float& p) { s.sample_cosine_hemisphere(d, p); },
                       [](const vector& d) { return d.y >= 0.0f ? cosine_pdf(d) : 0.0f; }}),
    [](const ::testing::TestParamInfo<direction_case>& info) { return std::string(info.param.name); });

TEST(sampler_test, quasi_random_directions_follow_their_densities_too)
{
    sampler s(1u, true);
    // The coarser grid keeps the average at 781 draws a cell, since 50000 / 64 equals 200000 /
    // 256.
    direction_histogram h(8, 8);
    for (int i = 0; i < 50000; ++i) {
        vector d;
        float pdf;
        s.sample_cosine_hemisphere(d, pdf);
        h.add(d);
    }
    EXPECT_EQ(h.misfit([](const vector& d) { return d.y >= 0.0f ? cosine_pdf(d) : 0.0f; }), "");
}

TEST(sampler_test, cube_points_take_z_then_y_then_x_from_the_generator)
{
    sampler reference(77u);
    // Separate statements fix the order of the three draws; as arguments of one call they could be
    // evaluated in any order.
    const float u1 = reference.uniform();
    const float u2 = reference.uniform();
    const float u3 = reference.uniform();
    sampler s(77u);
    vector p;
    float pdf;
    s.sample_cube(p, pdf);
    EXPECT_EQ(p.z, 2.0f * u1 - 1.0f);
    EXPECT_EQ(p.y, 2.0f * u2 - 1.0f);
    EXPECT_EQ(p.x, 2.0f * u3 - 1.0f);
    // The cube has side 2 and volume 8, so its density is 1/8, which a float holds exactly.
    EXPECT_EQ(pdf, 0.125f);
}

TEST(sampler_test, equal_seeds_draw_equal_numbers)
{
    sampler a(5u);
    // Both samplers live at once and are drawn in turn, so a generator shared between them would
    // show up as differing numbers.
    sampler b(5u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.uniform(), b.uniform());
}

TEST(sampler_test, cube_and_ball_points_are_uniform_in_their_volumes)
{
    sampler s(3u);
    // Octants of the cube, and shells of equal volume of the ball.
    std::vector<int> octants(8, 0);
    std::vector<int> shells(4, 0);
    const int n = 80000;
    for (int i = 0; i < n; ++i) {
        vector p;
        float pdf;
        s.sample_cube(p, pdf);
        ASSERT_TRUE(std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 1.0f && std::fabs(p.z) <= 1.0f);
        // Each positive axis sets one bit of the index: (0.5, -0.2, 0.7) gives 1 + 0 + 4 = 5.
        ++octants[(p.x > 0 ? 1 : 0) + (p.y > 0 ? 2 : 0) + (p.z > 0 ? 4 : 0)];
        s.sample_ball(p, pdf);
        ASSERT_EQ(pdf, sampler::ball_pdf);
        // The volume within radius r grows as r cubed, so equal ranges of r3 are shells of equal
        // volume. For r = 0.7, r3 is 0.343 and the shell is 1; the min keeps r3 = 1 out of a fifth
        // shell.
        const float r3 = std::pow(p.length(), 3.0f);
        ASSERT_LE(r3, 1.0f + 1e-5f);
        ++shells[std::min(3, static_cast<int>(r3 * 4.0f))];
    }
    // The expected count is 10000 and the tolerance 500, a little over five standard deviations.
    for (int c : octants)
        EXPECT_NEAR(c, n / 8, 5 * std::sqrt(n / 8.0));
    for (int c : shells)
        EXPECT_NEAR(c, n / 4, 5 * std::sqrt(n / 4.0));
}

TEST(sampler_test, quasi_random_mode_draws_the_halton_points)
{
    sampler s(1u, true);
    vector p;
    float pdf;
    s.sample_cube(p, pdf); // index 1: (1/2, 1/3, 1/5)
    // Each coordinate u becomes 2u - 1, so 1/5 gives -0.6. Here x takes the first coordinate,
    // while the generator mode fills z first.
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(p.z, -0.6f);
    s.sample_cube(p, pdf); // index 2: (1/4, 2/3, 2/5)
    EXPECT_FLOAT_EQ(p.x, -0.5f);
    EXPECT_FLOAT_EQ(p.y, 1.0f / 3.0f);
    vector d;
    s.sample_sphere(d, pdf); // the two-dimensional sequence starts at its own index 1
    // The point (1/2, 1/3) gives height 0 and a third of a turn, with x as the sine (0.866) and z
    // as the cosine (-0.5).
    EXPECT_FLOAT_EQ(d.y, 0.0f);
    EXPECT_NEAR(d.x, std::sin(2.0f * pi_f / 3.0f), 1e-6f);
    EXPECT_NEAR(d.z, std::cos(2.0f * pi_f / 3.0f), 1e-6f);
}

TEST(sampler_test, discrete_draws_follow_the_table_and_report_their_probability)
{
    sampler s(11u);
    // The table is cumulative: entry k has the probability table[k] - table[k - 1], so the
    // repeated 0.4 leaves entry 2 with none.
    const std::vector<float> table = {0.1f, 0.4f, 0.4f, 1.0f};
    const float expected[] = {0.1f, 0.3f, 0.0f, 0.6f};
    std::vector<int> counts(5, 0);
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        float p = -1.0f;
        const int k = s.sample_discrete(table, p);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 4);
        EXPECT_FLOAT_EQ(p, expected[k]);
        ++counts[static_cast<std::size_t>(k)];
    }
    // The variance of a count is at most n / 4, so one tolerance of about 790 serves all entries.
    // It would let entry 2 be drawn by mistake, hence the exact check after the loop.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(counts[static_cast<std::size_t>(k)], expected[k] * n, 5 * std::sqrt(n * 0.25));
    EXPECT_EQ(counts[2], 0);
}

TEST(sampler_test, a_draw_beyond_the_last_entry_returns_the_table_size)
{
    sampler s(12u);
    // The table stops at 0.5, so about 500 of the 1000 draws fall beyond it and report the
    // remaining probability, 1 - 0.5.
    const std::vector<float> table = {0.2f, 0.5f};
    int beyond = 0;
    for (int i = 0; i < 1000; ++i) {
        float p;
        if (s.sample_discrete(table, p) == 2) {
            ++beyond;
            EXPECT_FLOAT_EQ(p, 0.5f);
        }
    }
    EXPECT_GT(beyond, 400);
    float p;
    // With no entries the table size is 0 and the whole probability lies beyond the end.
    EXPECT_EQ(s.sample_discrete({}, p), 0);
    EXPECT_EQ(p, 1.0f);
}

TEST(sampler_test, the_cosine_density_is_negative_below_the_surface)
{
    EXPECT_FLOAT_EQ(cosine_pdf(vector(0, 1, 0)), 1.0f / pi_f);
    // The vector has length one half and is not normalized first: the density is just y / pi, with
    // its sign kept.
    EXPECT_FLOAT_EQ(cosine_pdf(vector(0, -0.5f, 0)), -0.5f / pi_f);
}

} // namespace
} // namespace pelarn::test
