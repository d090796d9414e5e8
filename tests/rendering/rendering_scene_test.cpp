// The per-thread random sources of a render: every scene draws its own stream,
// repeatable for a fixed seed, and its own stretch of the quasi-random sequences.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

#include "rendering/radical_inverse.h"
#include "rendering/rendering_scene.h"

namespace pelarn::test {
namespace {

std::vector<float> draws(rendering_scene& s, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(s.uniform());
    return v;
}

TEST(rendering_scene_test, equal_seed_and_stream_repeat_the_numbers)
{
    rendering_scene a(1234u, 3);
    rendering_scene b(1234u, 3);
    EXPECT_EQ(draws(a, 100), draws(b, 100));
}

TEST(rendering_scene_test, the_threads_of_one_render_draw_different_streams)
{
    // Scenes made within the same second share the base seed; their streams must
    // still differ, and so must their quasi-random points.
    const std::uint32_t base = rendering_scene::clock_seed();
    std::set<std::vector<float>> streams;
    std::set<std::pair<float, float>> first_points;
    std::set<float> first_samples;
    for (int thread = 0; thread < 16; ++thread) {
        rendering_scene s(base, thread);
        streams.insert(draws(s, 8));
        float u = 0;
        float v = 0;
        s.next_halton_2d(u, v);
        first_points.insert({u, v});
        first_samples.insert(s.next_sample_1d());
    }
    EXPECT_EQ(streams.size(), 16u);
    EXPECT_EQ(first_points.size(), 16u);
    EXPECT_EQ(first_samples.size(), 16u);
}

TEST(rendering_scene_test, uniform_numbers_stay_in_the_unit_interval_with_a_mean_near_a_half)
{
    rendering_scene s(7u, 0);
    double sum = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const float u = s.uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        sum += u;
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
}

TEST(rendering_scene_test, the_first_stream_follows_the_sequences_from_index_one)
{
    rendering_scene s(1u, 0);
    EXPECT_EQ(s.halton_2d().first_base, 2);
    EXPECT_EQ(s.halton_2d().second_base, 3);
    EXPECT_EQ(s.sample_base(), 2);
    const float expected_1d[] = {0.5f, 0.25f, 0.75f, 0.125f};
    for (float e : expected_1d) EXPECT_FLOAT_EQ(s.next_sample_1d(), e);
    float u = 0;
    float v = 0;
    s.next_halton_2d(u, v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f / 3.0f);
    s.next_halton_2d(u, v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 2.0f / 3.0f);
    EXPECT_EQ(s.halton_2d().index, 3);
}

TEST(rendering_scene_test, other_streams_start_their_sequences_further_on)
{
    rendering_scene s(1u, 2);
    EXPECT_EQ(s.sample_index(), 1 + 2 * rendering_scene::halton_stream_stride);
    EXPECT_EQ(s.halton_2d().index, 1 + 2 * rendering_scene::halton_stream_stride);
    rendering_scene wrapped(1u, rendering_scene::halton_stream_count);
    EXPECT_EQ(wrapped.sample_index(), 1);
    rendering_scene negative(1u, -1);
    EXPECT_GT(negative.sample_index(), 0);
}

TEST(rendering_scene_test, ray_stamps_start_at_one)
{
    rendering_scene s(1u);
    EXPECT_EQ(s.ray_stamp(), 0u);
    EXPECT_EQ(s.next_ray_stamp(), 1u);
    EXPECT_EQ(s.next_ray_stamp(), 2u);
}

struct radical_inverse_case {
    int index;
    int base;
    float expected;
};

void PrintTo(const radical_inverse_case& c, std::ostream* os)
{
    *os << "radical_inverse(" << c.index << ", " << c.base << ")";
}

class radical_inverse_test : public ::testing::TestWithParam<radical_inverse_case> {};

TEST_P(radical_inverse_test, mirrors_the_digits_behind_the_point)
{
    EXPECT_FLOAT_EQ(radical_inverse(GetParam().index, GetParam().base), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(table, radical_inverse_test,
                         ::testing::Values(radical_inverse_case{1, 2, 0.5f}, radical_inverse_case{2, 2, 0.25f},
                                           radical_inverse_case{3, 2, 0.75f}, radical_inverse_case{1, 3, 1.0f / 3},
                                           radical_inverse_case{5, 3, 7.0f / 9}, radical_inverse_case{0, 2, 0.0f},
                                           radical_inverse_case{-4, 2, 0.0f}, radical_inverse_case{9, 1, 0.0f},
                                           radical_inverse_case{9, 0, 0.0f}));

} // namespace
} // namespace pelarn::test
