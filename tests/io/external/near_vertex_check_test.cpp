#include "io/external/near_vertex_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

TEST(near_vertex_check, a_pair_across_any_cell_side_edge_or_corner_is_found)
{
    // Pairs straddling the cells' borders towards each of the 26 neighbours, from
    // points on and beside the borders: just within the distance they are near, a
    // little beyond it they are not.
    for (const float start : {0.0f, 0.01f, 0.02f - 1e-6f, -0.03f, 7.3f}) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    if (dx == 0 && dy == 0 && dz == 0) continue;
                    const vector direction = vector(static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz)) /
                                             std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
                    const vector p(start, start, start);
                    // Spread points around, none near the pair or each other.
                    std::vector<vector> points{p};
                    for (int i = 1; i < 6; ++i) points.emplace_back(p + vector(0.5f * i, -0.3f * i, 0.1f));
                    points.push_back(p + direction * 0.0099f);
                    EXPECT_TRUE(has_near_points(points, 0.01f)) << start << " " << dx << dy << dz;
                    points.back() = p + direction * 0.0102f;
                    EXPECT_FALSE(has_near_points(points, 0.01f)) << start << " " << dx << dy << dz;
                }
    }
}

TEST(near_vertex_check, random_points_are_judged_as_a_search_of_every_pair_judges_them)
{
    std::mt19937 rng(7);
    int near_sets = 0;
    int apart_sets = 0;
    int large_near_sets = 0;
    int large_apart_sets = 0;
    for (int set = 0; set < 300; ++set) {
        // Every tenth set is large: a small set's cells are put in order by another
        // sort than a large one's. Its box is wider, for the same spread of answers.
        const bool large = set % 10 == 0;
        // Boxes from tight (some pair near) to loose (none), with flat ones between.
        const float size = (0.05f + 0.01f * static_cast<float>(set % 40)) * (large ? 12.0f : 1.0f);
        std::uniform_real_distribution<float> coordinate(-size, size);
        std::vector<vector> points;
        for (int i = 0; i < (large ? 1500 : 60); ++i)
            points.emplace_back(coordinate(rng), set % 3 == 0 ? 0.0f : coordinate(rng), coordinate(rng));
        double nearest = 1e30;
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t j = i + 1; j < points.size(); ++j)
                nearest = std::min(nearest, static_cast<double>((points[i] - points[j]).length()));
        // A hair beyond the distance may go either way.
        if (nearest > 0.01 && nearest < 0.01 * (1 + 1e-4)) continue;
        const bool near = nearest <= 0.01;
        (near ? near_sets : apart_sets) += 1;
        if (large) (near ? large_near_sets : large_apart_sets) += 1;
        EXPECT_EQ(has_near_points(points, 0.01f), near) << "set " << set << ", nearest pair " << nearest;
    }
    // Both answers must have been asked for, of small sets and of large ones.
    EXPECT_GT(near_sets, 20);
    EXPECT_GT(apart_sets, 20);
    EXPECT_GT(large_near_sets, 3);
    EXPECT_GT(large_apart_sets, 3);
}

} // namespace
} // namespace pelarn::test
