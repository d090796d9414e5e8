/*
 * Pins the gradient noise layer by layer: first the permutation table and the gradient choice,
 * then perlin_noise built on them, then noise_at and the octave sums noise_fbm and
 * noise_turbulence. A failure in an early layer usually explains those in later ones, so read the
 * results in that order. Comparisons are exact where two calls must do the same arithmetic or a
 * lattice point forces zero, and allow float rounding where the expected number was worked out by
 * hand. The tests share no state and can run in any order.
 */
#include "materials/proc_textures/noise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

namespace pelarn {
namespace {

// The repeated half lets a hash below 256 plus an offset below 256 index the table without
// wrapping: 255 + 255 = 510 is still inside.
TEST(noise_permutation_test, first_half_is_a_permutation_and_second_half_repeats_it)
{
    // Sorting a copy and finding 0 to 255 in sequence shows that no value is missing or doubled.
    std::array<std::int32_t, 256> sorted{};
    std::copy(noise_permutation.begin(), noise_permutation.begin() + 256, sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(sorted[i], i);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(noise_permutation[256 + i], noise_permutation[i]) << i;
    // Any permutation passes the loops above, so these entries pin the actual order, on which
    // every worked noise value below rests.
    EXPECT_EQ(noise_permutation[0], 34);
    EXPECT_EQ(noise_permutation[21], 0);
    EXPECT_EQ(noise_permutation[255], 254);
}

TEST(noise_grad_test, sixteen_cases_pick_two_offsets_with_signs)
{
    // With a = 1, b = 10, c = 100 every case has its own value.
    const float expected[16] = {11, 9, -9, -11, 101, 99, -99, -101, 110, 90, -90, -110, 11, 9, -90, -110};
    // Cases 0 to 3 combine a with b, 4 to 7 a with c, 8 to 11 b with c. The last four repeat
    // earlier ones: 12 and 13 equal 0 and 1, 14 and 15 equal 10 and 11.
    for (int h = 0; h < 16; ++h) EXPECT_EQ(noise_grad(h, 1, 10, 100), expected[h]) << "h = " << h;
}

TEST(perlin_noise_test, is_zero_at_every_lattice_point)
{
    // Negative indices and indices beyond 255 are included so that rounding down and wrapping are
    // covered too.
    const vector points[] = {{0, 0, 0}, {1, 2, 3}, {-1, -7, 12}, {255, 256, 257}, {-256, 511, -1000}};
    for (const vector& p : points) EXPECT_EQ(perlin_noise(p), 0.0f) << p;
}

TEST(perlin_noise_test, cell_centre_averages_the_eight_corners)
{
    // Cell (0, 0, 0) hashes its corners (i, j, k) to 000:1 100:11 010:10 110:8
    // 001:0 101:11 011:5 111:2. With offsets of +-0.5 these give 0, -1, -1, 0, 1, 0,
    // -1, 0, and every fade weight is 1/2, so the noise is -2 / 8.
    EXPECT_FLOAT_EQ(perlin_noise(vector(0.5f, 0.5f, 0.5f)), -0.25f);
    // In the plane z = 0 only the four corners with k = 0 count: (0 - 0.5 - 0.5 - 0.5) / 4.
    EXPECT_FLOAT_EQ(perlin_noise(vector(0.5f, 0.5f, 0.0f)), -0.375f);
}

struct noise_case {
    vector point;
    float expected;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// noise_case; otherwise failures print raw bytes.
void PrintTo(const noise_case& c, std::ostream* os)
{
    *os << "(" << c.point << ")";
}

class perlin_noise_values_test : public ::testing::TestWithParam<noise_case> {};

// Values worked out step by step from the lattice hashes, offsets and fade weights.
TEST_P(perlin_noise_values_test, matches_the_worked_value)
{
    EXPECT_NEAR(perlin_noise(GetParam().point), GetParam().expected, 1e-6f);
}

// The last two points also supply the jitter of the shifted dot in the dot_texture colour cases:
// noise 0.06438 at size 100 puts it at x = 6.438.
INSTANTIATE_TEST_SUITE_P(points, perlin_noise_values_test,
                         ::testing::Values(noise_case{{0.25f, 0.5f, 0.75f}, 0.0255026817f},
                                           noise_case{{1.3f, -2.7f, 0.4f}, 0.0862152576f},
                                           noise_case{{-0.5f, 3.25f, -7.125f}, -0.160064489f},
                                           noise_case{{1.5f, 2.8f, 6.2f}, 0.0643828884f},
                                           noise_case{{4.6f, 9.3f, 1.5f}, -0.0850518793f}));

TEST(perlin_noise_test, repeats_every_256_units_on_each_axis)
{
    // These coordinates are binary fractions, so adding 256 or 512 is exact in float and the
    // results can be compared for equality.
    const vector p(0.25f, 3.625f, -5.375f);
    const float n = perlin_noise(p);
    EXPECT_EQ(perlin_noise(p + vector(256, 0, 0)), n);
    EXPECT_EQ(perlin_noise(p + vector(0, -256, 0)), n);
    EXPECT_EQ(perlin_noise(p + vector(0, 0, 512)), n);
}

TEST(perlin_noise_test, huge_and_undefined_coordinates_stay_defined)
{
    // Floats this large are whole multiples of 256: the cell index is 0 and the
    // offset 0, as at the origin.
    EXPECT_EQ(perlin_noise(vector(3.0e9f, 0.5f, 0.5f)), perlin_noise(vector(0.0f, 0.5f, 0.5f)));
    EXPECT_EQ(perlin_noise(vector(0.5f, -1.0e12f, 0.5f)), perlin_noise(vector(0.5f, 0.0f, 0.5f)));
    // NaN compares unequal even to itself, so the result has to be tested with std::isnan.
    EXPECT_TRUE(std::isnan(perlin_noise(vector(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f))));
    EXPECT_TRUE(std::isnan(perlin_noise(vector(0.5f, std::numeric_limits<float>::infinity(), 0.5f))));
}

TEST(noise_at_test, maps_the_point_into_texture_space)
{
    const vector center(10, 20, 30);
    const vector size(100, 50, 200);
    // Each axis maps to 0.5: (60 - 10) / 100, (45 - 20) / 50 and (130 - 30) / 200.
    EXPECT_FLOAT_EQ(noise_at(vector(60, 45, 130), center, size), perlin_noise(vector(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(noise_at(center, center, size), 0.0f);
}

// A zero size would divide by zero; the axis must read as 0 instead, whatever the point holds
// there.
TEST(noise_at_test, axis_of_size_zero_is_ignored)
{
    const vector center(0, 0, 0);
    const vector size(100, 0, 100);
    const float n = noise_at(vector(25, 0, 75), center, size);
    EXPECT_EQ(noise_at(vector(25, 123.5f, 75), center, size), n);
    EXPECT_EQ(noise_at(vector(25, -9999, 75), center, size), n);
    EXPECT_EQ(n, perlin_noise(vector(0.25f, 0.0f, 0.75f)));
}

TEST(noise_fbm_test, one_octave_is_noise_at)
{
    const vector p(130, -70, 20);
    const vector c(0, 0, 0);
    const vector s(100, 100, 100);
    // The first octave has weight 1, so the persistence of 0.5 must not show.
    EXPECT_EQ(noise_fbm(p, c, s, 0.5f, 1), noise_at(p, c, s));
}

TEST(noise_fbm_test, persistence_zero_keeps_only_the_first_octave)
{
    const vector p(130, -70, 20);
    const vector c(0, 0, 0);
    const vector s(100, 100, 100);
    EXPECT_EQ(noise_fbm(p, c, s, 0.0f, 8), noise_at(p, c, s));
}

TEST(noise_fbm_test, no_octaves_sum_to_zero)
{
    EXPECT_EQ(noise_fbm(vector(13, 14, 15), vector(), vector(100, 100, 100), 0.5f, 0), 0.0f);
    EXPECT_EQ(noise_turbulence(vector(13, 14, 15), vector(), vector(100, 100, 100), 0.5f, 0), 0.0f);
}

TEST(noise_fbm_test, octaves_step_frequency_by_1_99_and_amplitude_by_persistence)
{
    const vector q(0.3f, -0.45f, 0.2f);
    const float n0 = perlin_noise(q);
    const float n1 = perlin_noise(q * 1.99f);
    // Multiplying twice follows the octave loop's repeated step; the tolerance below covers
    // rounding differences.
    const float n2 = perlin_noise(q * 1.99f * 1.99f);
    const vector s(100, 100, 100);
    const vector p(30, -45, 20);
    EXPECT_NEAR(noise_fbm(p, vector(), s, 0.5f, 3), n0 + 0.5f * n1 + 0.25f * n2, 1e-6f);
    // Turbulence takes the absolute value of each octave before weighting it, so octaves of
    // opposite sign cannot cancel.
    EXPECT_NEAR(noise_turbulence(p, vector(), s, 0.5f, 3),
                std::fabs(n0) + 0.5f * std::fabs(n1) + 0.25f * std::fabs(n2), 1e-6f);
}

TEST(noise_fbm_test, eight_octaves_match_the_worked_values)
{
    const vector s(100, 100, 100);
    // The same sum returns in the wrinkled cell_centre colour case as 1 + 0.2721681.
    EXPECT_NEAR(noise_fbm(vector(50, 50, 50), vector(), s, 0.5f, 8), -0.272168100f, 1e-6f);
    EXPECT_NEAR(noise_fbm(vector(30, 40, 50), vector(), s, 0.5f, 8), -0.261292547f, 1e-6f);
}

} // namespace
} // namespace pelarn
