// The leaf test of four triangles at once: the plain C++ test, which processors
// without SSE use, answers known cases, and where SSE exists both tests give the same
// lanes and the same bits of distance and barycentrics on random and nasty blocks.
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
    const vector e1 = p1 - p0;
    const vector e2 = p2 - p0;
    for (int a = 0; a < 3; ++a) {
        b.p0[a][lane] = p0[a];
        b.edge1[a][lane] = e1[a];
        b.edge2[a][lane] = e2[a];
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
TEST(block_ray_test, sse_and_plain_tests_agree_bit_for_bit)
{
    std::mt19937 rng(15);
    std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
    std::uniform_int_distribution<int> kind(0, 5);
    const auto random_point = [&] { return vector(coord(rng), coord(rng), coord(rng)); };
    int hits = 0;
    int compared = 0;
    for (int round = 0; round < 20000; ++round) {
        kd_block b = empty_block();
        vector corners[4][3];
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
        const vector origin = random_point();
        // Every eighth ray aims exactly at a corner, which lies on two edges.
        const vector target = round % 8 == 0 ? corners[round % 3][round % 3] : random_point();
        vector direction = target - origin;
        if (round % 5 == 0) direction.z = 0.0f;
        direction.normalize();
        const block_ray ray(origin, direction);
        const float t_min = round % 3 == 0 ? 0.0f : 1e-4f;
        const float t_max = round % 4 == 0 ? 1.5f : FLT_MAX;
        float t_sse[4];
        float b1_sse[4];
        float b2_sse[4];
        float t_plain[4];
        float b1_plain[4];
        float b2_plain[4];
        const int sse = ray.hits_sse(b, t_min, t_max, t_sse, b1_sse, b2_sse);
        const int plain = ray.hits_plain(b, t_min, t_max, t_plain, b1_plain, b2_plain);
        ASSERT_EQ(sse, plain) << "round " << round;
        for (int lane = 0; lane < 4; ++lane) {
            if (!(sse & (1 << lane))) continue;
            ++hits;
            ASSERT_TRUE(same_bits(t_sse[lane], t_plain[lane]) && same_bits(b1_sse[lane], b1_plain[lane]) &&
                        same_bits(b2_sse[lane], b2_plain[lane]))
                << "round " << round << " lane " << lane;
        }
        ++compared;
    }
    EXPECT_EQ(compared, 20000);
    // Enough hits for the comparison to mean something.
    EXPECT_GT(hits, 1000);
}

#endif

} // namespace
} // namespace pelarn::test
