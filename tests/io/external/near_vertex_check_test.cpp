#include "io/external/near_vertex_check.h"

#include <gtest/gtest.h>

namespace pelarn::test {
namespace {

std::vector<vertex> vertices_at(const std::vector<vector>& positions)
{
    std::vector<vertex> v;
    for (const vector& p : positions) v.emplace_back(p);
    return v;
}

struct near_case {
    const char* name;
    std::vector<vector> positions;
    bool near;
};

class near_vertex_check_test : public ::testing::TestWithParam<near_case> {};

TEST_P(near_vertex_check_test, finds_a_pair_nearer_than_the_distance)
{
    EXPECT_EQ(has_near_vertices(vertices_at(GetParam().positions), 0.01f), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(
    cases, near_vertex_check_test,
    ::testing::Values(near_case{"none", {}, false}, near_case{"one", {vector(1, 2, 3)}, false},
                      near_case{"equal", {vector(1, 2, 3), vector(1, 2, 3)}, true},
                      near_case{"far", {vector(0, 0, 0), vector(0.02f, 0, 0)}, false},
                      near_case{"near", {vector(0, 0, 0), vector(0.005f, 0.005f, 0.005f)}, true},
                      // Across cell borders on every axis, and around zero.
                      near_case{"across_borders", {vector(0.0399f, -0.0001f, 0.08f), vector(0.0401f, 0.0001f, 0.0799f)},
                                true},
                      near_case{"diagonal_far", {vector(0, 0, 0), vector(0.006f, 0.006f, 0.006f)}, false},
                      // Beyond the grid: said to be near, so the caller welds as usual.
                      near_case{"huge", {vector(0, 0, 0), vector(3e37f, 0, 0)}, true}),
    [](const ::testing::TestParamInfo<near_case>& info) { return std::string(info.param.name); });

TEST(near_vertex_check, a_large_list_is_searched_on_threads_to_its_last_vertex)
{
    // A grid of 400 x 400 points 0.05 apart: nothing near, until one point is
    // added beside the last grid point.
    std::vector<vertex> v;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) v.emplace_back(vector(0.05f * static_cast<float>(x), 0.05f * static_cast<float>(y), 1));
    EXPECT_FALSE(has_near_vertices(v, 0.01f));
    v.emplace_back(v.back().pos + vector(0, 0, 0.009f));
    EXPECT_TRUE(has_near_vertices(v, 0.01f));
}

} // namespace
} // namespace pelarn::test
