// The leaf test of four triangles at once: the plain C++ test, which processors
// without SSE use, answers known cases, and where SSE exists both tests give the same
// lanes and the same bits of distance and barycentrics on random and nasty blocks; so
// does the eight-lane test of two blocks where the processor has AVX2.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "rendering/block_ray.h"

namespace pelarn::test {
namespace {

using kd_block = triangles_kd_tree::block;

void put_triangle(kd_block& b, int lane, const vector& p0, const vector& p1, const vector& p2)
{
    const vector corners[3] = {p0, p1, p2};
    for (int c = 0; c < 3; ++c) {
        for (int a = 0; a < 3; ++a)
            b.corners[c][a][lane] = corners[c][a];
    }
}

kd_block empty_block()
{
    kd_block b;
    std::memset(&b, 0, sizeof b);
    return b;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(block_ray_test, plain_test_finds_the_lanes_a_ray_down_the_z_axis_hits)
{
    // Lane 0 is hit at t = 2 with b1 = b2 = 0.25, lane 1 lies beyond t_max, lane 2 is
    // beside the ray, lane 3 unused (all zero: det 0 misses).
    kd_block b = empty_block();
    put_triangle(b, 0, vector(-1, -1, 2), vector(3, -1, 2), vector(-1, 3, 2));
    put_triangle(b, 1, vector(-1, -1, 9), vector(3, -1, 9), vector(-1, 3, 9));
    put_triangle(b, 2, vector(5, 5, 1), vector(6, 5, 1), vector(5, 6, 1));
    const block_ray ray(vector(0, 0, 0), vector(0, 0, 1));
    float t[4];
    float b1[4];
    float b2[4];
    EXPECT_EQ(ray.hits_plain(b, 0.0f, 5.0f, t, b1, b2), 0b0001);
    EXPECT_FLOAT_EQ(t[0], 2.0f);
    EXPECT_FLOAT_EQ(b1[0], 0.25f);
    EXPECT_FLOAT_EQ(b2[0], 0.25f);
    EXPECT_EQ(ray.hits_plain(b, 0.0f, 10.0f, t, b1, b2), 0b0011);
    // (t_min, t_max]: a hit exactly at t_min is not taken, one exactly at t_max is.
    EXPECT_EQ(ray.hits_plain(b, 2.0f, 10.0f, t, b1, b2), 0b0010);
    EXPECT_EQ(ray.hits_plain(b, 0.0f, 2.0f, t, b1, b2), 0b0001);
}

TEST(block_ray_test, plain_test_misses_parallel_and_not_finite_triangles)
{
    kd_block b = empty_block();
    const float inf = std::numeric_limits<float>::infinity();
    put_triangle(b, 0, vector(-1, -1, 2), vector(3, -1, 2), vector(-1, 3, 2));
    put_triangle(b, 1, vector(0, -1, 0), vector(0, 1, 0), vector(0, 0, 5));  // contains the ray
    put_triangle(b, 2, vector(-1, -1, 2), vector(inf, -1, 2), vector(-1, 3, 2));
    put_triangle(b, 3, vector(-1, -1, 2), vector(std::nanf(""), -1, 2), vector(-1, 3, 2));
    const block_ray ray(vector(0, 0, 0), vector(0, 0, 1));
    float t[4];
    float b1[4];
    float b2[4];
    EXPECT_EQ(ray.hits_plain(b, 0.0f, FLT_MAX, t, b1, b2), 0b0001);
}

#if PELARN_BLOCK_RAY_SSE

// Blocks of random triangles around the origin, some of them needle-thin, flat, tiny,
// sharing the ray's plane or reused with one corner moved onto another; rays from
// random points, some exactly through corners.
struct block_ray_case {
    kd_block blocks[2];
    vector origin;
    vector direction;
    float t_min;
    float t_max;
};

block_ray_case random_block_case(std::mt19937& rng, int round)
{
    std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
    std::uniform_int_distribution<int> kind(0, 5);
    const auto random_point = [&] { return vector(coord(rng), coord(rng), coord(rng)); };
    block_ray_case c;
    vector corners[4][3];
    for (kd_block& b : c.blocks) {
        b = empty_block();
        for (int lane = 0; lane < 4; ++lane) {
            vector p0 = random_point();
            vector p1 = random_point();
            vector p2 = random_point();
            switch (kind(rng)) {
            case 0: p2 = p0 + (p1 - p0) * 0.5f; break;  // collinear
            case 1: p1 = p0 + vector(1e-6f, 0, 0); break;  // needle
            case 2: p2.z = p1.z = p0.z; break;  // flat, may share the ray's plane
            case 3: if (lane == 3) continue; break;  // unused lane
            default: break;
            }
            corners[lane][0] = p0;
            corners[lane][1] = p1;
            corners[lane][2] = p2;
            put_triangle(b, lane, p0, p1, p2);
        }
    }
    c.origin = random_point();
    // Every eighth ray aims exactly at a corner (of the second block), which lies on
    // two edges.
    const vector target = round % 8 == 0 ? corners[round % 3][round % 3] : random_point();
    c.direction = target - c.origin;
    if (round % 5 == 0) c.direction.z = 0.0f;
    c.direction.normalize();
    c.t_min = round % 3 == 0 ? 0.0f : 1e-4f;
    c.t_max = round % 4 == 0 ? 1.5f : FLT_MAX;
    return c;
}

// Lanes hit and their t, b1 and b2, from one test of up to eight lanes.
struct lane_answers {
    int lanes = 0;
    float t[8] = {};
    float b1[8] = {};
    float b2[8] = {};
};

// How many lanes the two answers both hit (with the same bits), or -1 when they
// differ in any lane or bit.
int same_answers(const lane_answers& a, const lane_answers& b, int lane_count)
{
    if (a.lanes != b.lanes) return -1;
    int hits = 0;
    for (int lane = 0; lane < lane_count; ++lane) {
        if (!(a.lanes & (1 << lane))) continue;
        if (!same_bits(a.t[lane], b.t[lane]) || !same_bits(a.b1[lane], b.b1[lane]) ||
            !same_bits(a.b2[lane], b.b2[lane]))
            return -1;
        ++hits;
    }
    return hits;
}

// The plain test of both blocks, the second one's lanes as 4-7.
lane_answers plain_answers(const block_ray_case& c)
{
    const block_ray ray(c.origin, c.direction);
    lane_answers out;
    for (int k = 0; k < 2; ++k)
        out.lanes |= ray.hits_plain(c.blocks[k], c.t_min, c.t_max, out.t + 4 * k, out.b1 + 4 * k, out.b2 + 4 * k)
                     << (4 * k);
    return out;
}

TEST(block_ray_test, sse_and_plain_tests_agree_bit_for_bit)
{
    std::mt19937 rng(15);
    int hits = 0;
    for (int round = 0; round < 20000; ++round) {
        const block_ray_case c = random_block_case(rng, round);
        const block_ray ray(c.origin, c.direction);
        lane_answers sse;
        for (int k = 0; k < 2; ++k)
            sse.lanes |= ray.hits_sse(c.blocks[k], c.t_min, c.t_max, sse.t + 4 * k, sse.b1 + 4 * k, sse.b2 + 4 * k)
                         << (4 * k);
        const int same = same_answers(sse, plain_answers(c), 8);
        ASSERT_GE(same, 0) << "round " << round;
        hits += same;
    }
    // Enough hits for the comparison to mean something.
    EXPECT_GT(hits, 2000);
}

#if PELARN_TREE_AVX2

__attribute__((target("avx2"))) lane_answers eight_lane_answers(const block_ray_case& c)
{
    const block_ray ray(c.origin, c.direction);
    lane_answers out;
    out.lanes = ray.hits_two(c.blocks[0], c.blocks[1], c.t_min, c.t_max, out.t, out.b1, out.b2);
    return out;
}

TEST(block_ray_test, eight_lane_and_plain_tests_agree_bit_for_bit)
{
    if (triangles_kd_tree::widest_path() != triangles_kd_tree::simd_path::eight_lanes)
        GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(16);
    int hits = 0;
    int second_block_hits = 0;
    for (int round = 0; round < 20000; ++round) {
        const block_ray_case c = random_block_case(rng, round);
        const lane_answers eight = eight_lane_answers(c);
        const int same = same_answers(eight, plain_answers(c), 8);
        ASSERT_GE(same, 0) << "round " << round;
        hits += same;
        second_block_hits += (eight.lanes & 0xf0) != 0 ? 1 : 0;
    }
    EXPECT_GT(hits, 2000);
    // The upper lanes, the second block, are compared too.
    EXPECT_GT(second_block_hits, 500);
}

#endif

#endif

} // namespace
} // namespace pelarn::test
