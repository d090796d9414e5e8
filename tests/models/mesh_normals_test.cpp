// Making many normals unit length at once: the four-wide path gives the bits of the
// one-at-a-time path (which processors without SSE run) for every way of finishing,
// on ordinary vectors and on zero, signed zero, underflowing, overflowing and not
// finite ones, and for counts that do not fill the last group of four.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "models/mesh_normals.h"

namespace pelarn::test {
namespace {

namespace steps = mesh_normal_steps;

std::vector<vector> awkward_vectors()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<vector> v = {{0, 0, 0},         {-0.0f, 0, -0.0f}, {1e-30f, 0, 0}, {0, -3e-25f, 1e-24f},
                             {1e30f, 1e30f, 0}, {inf, 0, 0},       {nan, 1, 0},    {0, 0, -2},
                             {3, 4, 0},         {1e-20f, 1e-20f, 1e-20f}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    for (int i = 0; i < 1000; ++i) v.emplace_back(coord(rng), coord(rng), coord(rng));
    v.emplace_back(0, 0, 0);  // 1011 in all: the last group is not full
    return v;
}

TEST(mesh_normals_test, four_at_a_time_gives_the_bits_of_one_at_a_time)
{
    for (const auto how : {steps::normalizing::unit, steps::normalizing::edge_sum, steps::normalizing::vertex_sum}) {
        std::vector<vector> plain = awkward_vectors();
        std::vector<vector> batched = plain;
        steps::normalize_all_plain(plain.data(), plain.size(), how);
        steps::normalize_all(batched.data(), batched.size(), how);
        ASSERT_EQ(plain.size(), batched.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(std::memcmp(&plain[i], &batched[i], sizeof(vector)), 0)
                << "vector " << i << ", way " << static_cast<int>(how);
        }
    }
}

TEST(mesh_normals_test, each_way_finishes_a_vector_as_its_single_step_does)
{
    // (3, 4, 0) has length 5; a zero sum takes the direction of a lone element.
    std::vector<vector> v = {{3, 4, 0}, {0, 0, 0}};
    steps::normalize_all(v.data(), v.size(), steps::normalizing::unit);
    EXPECT_EQ(v[0], vector(0.6f, 0.8f, 0.0f));
    EXPECT_EQ(v[1], vector());
    v = {{3, 4, 0}, {0, 0, 0}};
    steps::normalize_all(v.data(), v.size(), steps::normalizing::edge_sum);
    EXPECT_EQ(v[1], steps::normal_without_faces);
    v = {{3, 4, 0}, {0, 0, 0}};
    steps::normalize_all(v.data(), v.size(), steps::normalizing::vertex_sum);
    EXPECT_EQ(v[0], vector(0.6f, 0.8f, 0.0f));
    EXPECT_EQ(v[1], steps::normal_without_faces);
}

} // namespace
} // namespace pelarn::test
