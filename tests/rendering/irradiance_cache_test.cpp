#include "rendering/irradiance_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "rendering/bounding_box_measures.h"
#include "rendering/ray_hit.h"
#include "tag_sample.h"

namespace pelarn {
namespace {

constexpr float two_pi = 6.2831853f;

ray_hit hit_at(const vector& point, const vector& normal)
{
    ray_hit hit;
    hit.point = point;
    hit.normal = normal;
    return hit;
}

// A cube of side 10: diagonal 10 sqrt(3), so at error 1 the radii lie within
// [0.01732, 1.732] and a distance of 1 gives a radius of 1.
bounding_box scene_box()
{
    return make_box(vector(0, 0, 0), vector(10, 10, 10));
}

// --- The weight of one sample, worked out by hand ---

struct weight_case {
    const char* name;
    vector offset;         // lookup point minus sample position
    vector sample_normal;
    vector lookup_normal;
    float radius;
    bool usable;
    float weight;          // 1 - error, when usable
};

void PrintTo(const weight_case& c, std::ostream* os) { *os << c.name; }

class irradiance_weight_test : public ::testing::TestWithParam<weight_case> {};

TEST_P(irradiance_weight_test, weighs_a_sample_by_distance_and_normal)
{
    const weight_case& c = GetParam();
    const vector sample_position(5, 5, 5);
    irradiance_sample s{color_t<float>(2, 4, 6), c.sample_normal, sample_position, c.radius};
    irradiance_process process(c.lookup_normal);
    EXPECT_TRUE(process.visit_sample(sample_position + c.offset, s));
    EXPECT_EQ(process.visited_count(), 1);
    EXPECT_EQ(process.usable_count(), c.usable ? 1 : 0);
    EXPECT_NEAR(process.weight_sum(), c.usable ? c.weight : 0.0f, 1e-5f);
    if (c.usable) {
        EXPECT_EQ(process.result(), color_t<float>(2, 4, 6));
    }
}

const vector up(0, 1, 0);
// Tilted 60 degrees from up: cosine 0.5 with it.
const vector tilted(0.8660254f, 0.5f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    cases, irradiance_weight_test,
    ::testing::Values(
        // e = |d| / R = 0.3
        weight_case{"beside_on_the_plane", vector(0.3f, 0, 0), up, up, 1.0f, true, 0.7f},
        // e = (|d| + |m.d|) / R = (0.2 + 0.2) / 1
        weight_case{"above_on_a_step", vector(0, 0.2f, 0), up, up, 1.0f, true, 0.6f},
        // m = (0.5, 0.866, 0), e = (0.2 + 0.1) / (0.5 x 1)
        weight_case{"tilted_normal", vector(0.2f, 0, 0), up, tilted, 1.0f, true, 0.4f},
        // e = 0.3 / 2
        weight_case{"larger_radius", vector(0.3f, 0, 0), up, up, 2.0f, true, 0.85f},
        // e = (0.6 + 0.3) / 0.5 = 1.8
        weight_case{"too_far_for_its_normal", vector(0.6f, 0, 0), up, tilted, 1.0f, false, 0},
        weight_case{"outside_the_radius", vector(1.1f, 0, 0), up, up, 1.0f, false, 0},
        weight_case{"normal_facing_away", vector(0.01f, 0, 0), up, -up, 1.0f, false, 0},
        weight_case{"perpendicular_normal", vector(0.01f, 0, 0), up, vector(1, 0, 0), 1.0f, false, 0},
        weight_case{"at_the_very_point", vector(0, 0, 0), up, up, 1.0f, false, 0}),
    [](const ::testing::TestParamInfo<weight_case>& info) { return std::string(info.param.name); });

TEST(irradiance_process_test, averages_by_weight)
{
    irradiance_process process(up);
    const vector p(1, 1, 1);
    process.visit_sample(p, irradiance_sample{color_t<float>(1, 1, 1), up, p - vector(0.5f, 0, 0), 1.0f});
    process.visit_sample(p, irradiance_sample{color_t<float>(4, 4, 4), up, p - vector(0.0f, 0, 0.75f), 1.0f});
    // Weights 0.5 and 0.25.
    EXPECT_NEAR(process.weight_sum(), 0.75f, 1e-6f);
    EXPECT_NEAR(process.result().r, (0.5f * 1 + 0.25f * 4) / 0.75f, 1e-5f);
}

// --- The cache ---

TEST(irradiance_cache_test, finds_nothing_before_a_reset_or_before_any_insert)
{
    irradiance_cache cache;
    color_t<float> e(9, 9, 9);
    EXPECT_FALSE(cache.is_ready());
    EXPECT_FALSE(cache.lookup(e, hit_at(vector(5, 5, 5), up)));
    cache.insert(color_t<float>(1, 1, 1), up, vector(5, 5, 5), 1.0f);  // ignored: no tree yet
    cache.reset(scene_box(), 1.0f);
    EXPECT_TRUE(cache.is_ready());
    EXPECT_FALSE(cache.lookup(e, hit_at(vector(5, 5, 5), up)));
    EXPECT_EQ(e, color_t<float>(9, 9, 9));
}

TEST(irradiance_cache_test, radius_limits_follow_the_scene_diagonal_and_the_error)
{
    irradiance_cache cache;
    EXPECT_EQ(cache.max_radius(), std::numeric_limits<float>::max());
    const float diagonal = 10.0f * std::sqrt(3.0f);
    const float inf = std::numeric_limits<float>::infinity();

    cache.reset(scene_box(), 1.0f);
    EXPECT_FLOAT_EQ(cache.min_radius(), diagonal * 0.001f);
    EXPECT_FLOAT_EQ(cache.max_radius(), diagonal * 0.1f);
    EXPECT_FLOAT_EQ(cache.sample_radius(inf), cache.max_radius());
    EXPECT_FLOAT_EQ(cache.sample_radius(0.0f), cache.min_radius());
    EXPECT_FLOAT_EQ(cache.sample_radius(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(cache.sample_radius(std::nanf("")), cache.min_radius());

    cache.reset(scene_box(), 2.0f);
    EXPECT_FLOAT_EQ(cache.min_radius(), diagonal * 0.002f);
    EXPECT_FLOAT_EQ(cache.max_radius(), diagonal * 0.2f);
    EXPECT_FLOAT_EQ(cache.sample_radius(1.0f), 2.0f);

    // Error 0 times an infinite distance has no value: the sample gets the least radius.
    cache.reset(scene_box(), 0.0f);
    EXPECT_EQ(cache.sample_radius(inf), 0.0f);
}

// `count` samples on a circle of radius 0.1 around `centre` in its plane, radius 1
// each (distance 1 at error 1), sample i with irradiance i.
void insert_ring(irradiance_cache& cache, const vector& centre, int count)
{
    for (int i = 0; i < count; ++i) {
        const float a = two_pi * static_cast<float>(i) / static_cast<float>(count);
        const vector p = centre + vector(0.1f * std::cos(a), 0, 0.1f * std::sin(a));
        const float v = static_cast<float>(i);
        cache.insert(color_t<float>(v, v, v), up, p, 1.0f);
    }
}

TEST(irradiance_cache_test, answers_from_thirty_two_usable_samples)
{
    const vector centre(5.3f, 2.0f, 6.1f);
    for (int count : {31, 32}) {
        irradiance_cache cache;
        cache.reset(scene_box(), 1.0f);
        insert_ring(cache, centre, count);
        color_t<float> e;
        EXPECT_EQ(cache.lookup(e, hit_at(centre, up)), count == 32) << count;
        // All weights are 0.9, so the answer is the plain mean 0..31.
        if (count == 32) {
            EXPECT_NEAR(e.g, 15.5f, 1e-3f);
        }
    }
}

TEST(irradiance_cache_test, a_sample_serves_every_point_within_its_radius)
{
    // Samples of radius 1 on a ring of radius 0.1: a lookup at `offset` from the ring's
    // centre, in its plane, lies between offset - 0.1 and offset + 0.1 from each. Past
    // half the radius the weight is still above 0, so the sample must still be found;
    // past the whole radius it is never usable.
    const vector centre(5.3f, 2.0f, 6.1f);
    const struct {
        float offset;
        bool answered;
    } cases[] = {{0.0f, true}, {0.3f, true}, {0.7f, true}, {0.85f, true}, {1.15f, false}};
    irradiance_cache cache;
    cache.reset(scene_box(), 1.0f);
    insert_ring(cache, centre, 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        color_t<float> e(-1, -1, -1);
        EXPECT_EQ(cache.lookup(e, hit_at(centre + vector(c.offset, 0, 0), up)), c.answered);
        if (c.answered) {
            // A weighted mean of the irradiances 0..31.
            EXPECT_GT(e.g, 0.0f);
            EXPECT_LT(e.g, 31.0f);
        }
    }
}

TEST(irradiance_cache_test, samples_facing_away_are_not_counted)
{
    irradiance_cache cache;
    cache.reset(scene_box(), 1.0f);
    const vector centre(5.3f, 2.0f, 6.1f);
    insert_ring(cache, centre, 32);
    color_t<float> e;
    EXPECT_FALSE(cache.lookup(e, hit_at(centre, -up)));
    EXPECT_TRUE(cache.lookup(e, hit_at(centre, up)));
}

TEST(irradiance_cache_test, a_lookup_outside_the_box_finds_nothing)
{
    irradiance_cache cache;
    cache.reset(scene_box(), 1.0f);
    const vector edge(10, 2, 6);
    insert_ring(cache, edge, 32);
    color_t<float> e;
    // The box's own bounds count as inside.
    EXPECT_TRUE(cache.lookup(e, hit_at(edge, up)));
    EXPECT_FALSE(cache.lookup(e, hit_at(edge + vector(0.01f, 0, 0), up)));
}

TEST(irradiance_cache_test, clear_forgets_every_sample)
{
    irradiance_cache cache;
    cache.reset(scene_box(), 1.0f);
    const vector centre(5.3f, 2.0f, 6.1f);
    insert_ring(cache, centre, 32);
    cache.clear();
    color_t<float> e;
    EXPECT_FALSE(cache.is_ready());
    EXPECT_FALSE(cache.lookup(e, hit_at(centre, up)));
}

// --- Where the tree stores a sample ---

struct stored_at {
    int nodes = 0;
    std::vector<int> depths;
};

using test::tag_sample;

// Records the tags of the samples on a lookup path.
struct tag_process {
    std::vector<int> seen;
    bool visit_sample(const vector&, const tag_sample& s)
    {
        seen.push_back(s.tag);
        return true;
    }
};

using tag_tree = octree<tag_sample, tag_process>;

void collect(const tag_tree& tree, const tag_tree::node& n, int depth, stored_at& out)
{
    if (tag_tree::sample_count(n) > 0) {
        ++out.nodes;
        out.depths.push_back(depth);
    }
    for (int i = 0; i < tag_tree::child_count; ++i) {
        if (const tag_tree::node* child = tree.child(n, i)) collect(tree, *child, depth + 1, out);
    }
}

bounding_box cube(const vector& lo, float side)
{
    return make_box(lo, lo + vector(side, side, side));
}

TEST(octree_test, stores_a_sample_where_nodes_first_get_smaller_than_its_cube)
{
    // Tree [0, 8]^3: nodes of depth d have side 8 / 2^d.
    tag_tree tree(cube(vector(0, 0, 0), 8), 5);
    // A ball whose cube is [0, 2]^3: the depth-2 node [0, 2]^3 is as large as the
    // cube, so the sample goes one level further, into all eight of its children.
    tree.insert(tag_sample{1, vector(1, 1, 1), 1.0f});
    stored_at s;
    collect(tree, tree.root(), 0, s);
    EXPECT_EQ(s.nodes, 8);
    EXPECT_EQ(s.depths, std::vector<int>(8, 3));
}

TEST(octree_test, small_cubes_stop_at_the_deepest_level)
{
    tag_tree tree(cube(vector(0, 0, 0), 8), 5);
    tree.insert(tag_sample{1, vector(1.1f, 1.1f, 1.1f), 0.005f});
    stored_at s;
    collect(tree, tree.root(), 0, s);
    EXPECT_EQ(s.depths, std::vector<int>{5});
}

TEST(octree_test, a_cube_larger_than_the_tree_stays_at_the_root)
{
    tag_tree tree(cube(vector(0, 0, 0), 8), 5);
    tree.insert(tag_sample{1, vector(5, 5, 5), 15.0f});
    stored_at s;
    collect(tree, tree.root(), 0, s);
    EXPECT_EQ(s.depths, std::vector<int>{0});
}

TEST(octree_test, a_point_on_a_centre_plane_searches_the_lower_half)
{
    tag_tree tree(cube(vector(0, 0, 0), 8), 5);
    // A ball whose cube [0, 4]^3 touches the root's centre 4 from below: it lies in the
    // lower octant only, stored in the eight depth-2 nodes of that octant. Its surface
    // reaches x = 4.
    tree.insert(tag_sample{7, vector(2, 2, 2), 2.0f});
    tag_process at_centre;
    tree.find(vector(4, 2, 2), at_centre);
    EXPECT_EQ(at_centre.seen, std::vector<int>{7});
    tag_process just_above;
    tree.find(vector(4.001f, 2, 2), just_above);
    EXPECT_TRUE(just_above.seen.empty());
}

TEST(octree_test, a_lookup_meets_every_sample_whose_ball_reaches_its_point_and_no_other)
{
    // Large balls, stored high and duplicated into many nodes; then small balls, stored
    // deep, which make thousands of nodes. Lookups go to random points and to every
    // ball's centre.
    const struct {
        int samples;
        float smallest;
        float largest;
    } cases[] = {{300, 0.01f, 3.0f}, {4000, 0.001f, 0.02f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0.0f, 8.0f);
        std::uniform_real_distribution<float> size(c.smallest, c.largest);
        tag_tree tree(cube(vector(0, 0, 0), 8), 5);
        std::vector<vector> centres;
        std::vector<float> reaches;
        std::vector<vector> points;
        for (int i = 0; i < c.samples; ++i) {
            centres.emplace_back(pos(rng), pos(rng), pos(rng));
            reaches.push_back(size(rng));
            tree.insert(tag_sample{i, centres.back(), reaches.back()});
            points.push_back(centres.back());
        }
        for (int k = 0; k < 200; ++k) points.emplace_back(pos(rng), pos(rng), pos(rng));
        int met = 0;
        for (const vector& p : points) {
            tag_process process;
            tree.find(p, process);
            for (int i = 0; i < c.samples; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                const bool reached = (p - centres[k]).length2() <= reaches[k] * reaches[k];
                met += reached ? 1 : 0;
                ASSERT_EQ(std::count(process.seen.begin(), process.seen.end(), i), reached ? 1 : 0) << "sample " << i;
            }
        }
        EXPECT_GE(met, c.samples);
    }
}

TEST(octree_test, a_node_shows_the_samples_that_reach_the_point_in_the_order_they_came)
{
    // A tree of one level keeps every sample in its root. Samples come with reaches of
    // 1 around centres at growing distances from the looked-up point, so whether each
    // reaches it follows the pattern of the case; counts cross whole and partly filled
    // fours, and the surface (distance 1) counts as reached. A node's samples lie in
    // runs of 4, 8, 16 ... 256 and then 256 again: the longest case crosses every
    // kind of run boundary.
    const vector point(4, 4, 4);
    std::vector<float> every_seventh(1100, 2.0f);
    for (std::size_t i = 0; i < every_seventh.size(); i += 7) every_seventh[i] = 0.5f;
    const struct {
        const char* name;
        std::vector<float> distances;
    } cases[] = {
        {"one reaching", {0.5f}},
        {"one not reaching", {1.5f}},
        {"three", {0.2f, 1.5f, 1.0f}},
        {"four, the last not", {0.1f, 0.2f, 0.3f, 1.01f}},
        {"five, the fifth reaching", {2.0f, 2.0f, 2.0f, 2.0f, 0.9f}},
        {"eleven alternating", {0.1f, 3.0f, 0.2f, 3.0f, 0.3f, 3.0f, 0.4f, 3.0f, 0.5f, 3.0f, 0.6f}},
        {"twelve, every third", {0.1f, 3.0f, 3.0f, 0.2f, 3.0f, 3.0f, 0.3f, 3.0f, 3.0f, 1.0f, 3.0f, 3.0f}},
        {"1100, every seventh", every_seventh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tag_tree tree(cube(vector(0, 0, 0), 8), 0);
        std::vector<int> expected;
        for (int i = 0; i < static_cast<int>(c.distances.size()); ++i) {
            const float d = c.distances[static_cast<std::size_t>(i)];
            // Spread around the point so that every coordinate row takes part.
            const vector offsets[3] = {vector(d, 0, 0), vector(0, -d, 0), vector(0, 0, d)};
            tree.insert(tag_sample{i, point + offsets[i % 3], 1.0f});
            if (d <= 1.0f) expected.push_back(i);
        }
        tag_process process;
        tree.find(point, process);
        EXPECT_EQ(process.seen, expected);
    }
}

// --- Many threads at once ---

TEST(irradiance_cache_test, concurrent_lookups_and_inserts_agree)
{
    irradiance_cache cache;
    cache.reset(scene_box(), 1.0f);
    const color_t<float> value(0.5f, 0.25f, 1.0f);
    constexpr int thread_count = 8;
    constexpr int steps = 4000;
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t + 1));
            // A small region, so that lookups soon find enough samples.
            std::uniform_real_distribution<float> pos(4.0f, 6.0f);
            for (int i = 0; i < steps; ++i) {
                const vector p(pos(rng), 3.0f, pos(rng));
                color_t<float> e;
                if (cache.lookup(e, hit_at(p, up))) {
                    ++answered;
                    if (std::fabs(e.r - value.r) > 1e-4f || std::fabs(e.g - value.g) > 1e-4f ||
                        std::fabs(e.b - value.b) > 1e-4f)
                        ++wrong;
                } else {
                    cache.insert(value, up, p, 1.0f);
                }
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace pelarn
