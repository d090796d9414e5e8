// A ray as the tree's leaf test reads it, and that test: a watertight ray-triangle test
// in single precision for the four triangles of a leaf block at once.
//
// Rule: watertight. A ray that passes through an edge or a corner shared by triangles
// hits at least one of them, so a closed mesh never lets a ray slip through between
// its triangles. The test moves the corners into the ray's frame (origin at the ray's
// origin, the ray's longest axis as z, sheared so that the ray runs along z) and asks,
// for each edge, on which side of it the ray passes, from the corners alone: every
// corner is moved the same way whichever triangle it belongs to, and an edge's
// function, to.x from.y - to.y from.x, comes out exactly negated for the triangle that
// runs the edge the other way. A ray hits when no two edge functions have opposite
// signs; a function that comes out exactly 0 is taken again in double precision, where
// the products are exact, so every sign is the exact sign for the moved corners. (A
// test from a corner and two edges, Moller-Trumbore, rounds each triangle its own way
// and let rays through where three faces meet.)
//
// Each lane rounds exactly as the scalar test of that triangle alone would, so the
// nearest hit does not depend on how a triangle was grouped. The SSE test does the
// scalar test's operations in the same order (no fused multiply-add), and the plain
// C++ test, which serves processors without SSE, does them lane by lane. Both are
// always compiled where SSE exists, so a test can hold one against the other. Where
// the tree chose eight lanes, code compiled for AVX2 tests two blocks at once, again
// with the same operations in the same order.
//
// Misses: a ray in a triangle's plane, a triangle without area or an unused lane (all
// three edge functions 0, or their sum 0), and any test whose numbers are not finite.
//
// Rule: a hit is only as near as its rounding allows. The distance comes out of
// roundings whose error grows with the corners' coordinates in the ray's frame, so a
// hit is kept only beyond the bound of that error (`distance_error`): a ray that
// starts on a surface, or just off it, never meets that surface at its own start
// through rounding, however far the surface lies from the origin and however large
// it is; and nothing real closer than the error can be told from the start anyway.
#pragma once
#include <cmath>

#include "core/vector.h"
#include "rendering/triangles_kd_tree.h"

#if defined(__SSE2__) || defined(_M_X64)
#define PELARN_BLOCK_RAY_SSE 1
#include <xmmintrin.h>
#else
#define PELARN_BLOCK_RAY_SSE 0
#endif

namespace pelarn {

// n units of single-precision roundoff, raised a little for the roundings of a bound
// that is itself worked out in floats.
constexpr float rounding_units(int n)
{
    return static_cast<float>(n) * 0x1p-24f * 1.0001f / (1.0f - static_cast<float>(n) * 0x1p-24f);
}

struct block_ray {
    // The ray's axes in its own frame: z is the direction's longest coordinate, x and
    // y follow it cyclically.
    int kx;
    int ky;
    int kz;
    // The origin's coordinates on those axes, and the shear: a point p relative to the
    // origin moves to (p.x - sx p.z, p.y - sy p.z, sz p.z), which puts the ray on the
    // z axis with unit speed.
    float o[3];
    float sx;
    float sy;
    float sz;
    // |direction| on the x and y axes (the shear moves a corner by these times its z),
    // times the rounding that the shear's moves carry into the distance's error bound.
    float ex;
    float ey;
#if PELARN_BLOCK_RAY_SSE
    // Each of them in all four lanes.
    __m128 o4[3];
    __m128 sx4;
    __m128 sy4;
    __m128 sz4;
#endif

    block_ray(const vector& origin, const vector& direction)
    {
        const float ax = std::fabs(direction.x);
        const float ay = std::fabs(direction.y);
        const float az = std::fabs(direction.z);
        kz = ax > ay ? (ax > az ? 0 : 2) : (ay > az ? 1 : 2);
        kx = kz == 2 ? 0 : kz + 1;
        ky = kx == 2 ? 0 : kx + 1;
        const int axes[3] = {kx, ky, kz};
        for (int a = 0; a < 3; ++a)
            o[a] = origin[axes[a]];
        sx = direction[kx] / direction[kz];
        sy = direction[ky] / direction[kz];
        sz = 1.0f / direction[kz];
        ex = shear_rounding * std::fabs(direction[kx]);
        ey = shear_rounding * std::fabs(direction[ky]);
#if PELARN_BLOCK_RAY_SSE
        for (int a = 0; a < 3; ++a)
            o4[a] = _mm_set1_ps(o[a]);
        sx4 = _mm_set1_ps(sx);
        sy4 = _mm_set1_ps(sy);
        sz4 = _mm_set1_ps(sz);
#endif
    }

    // The lanes of `b` hit within (t_min, t_max], as bits (lane k is bit k). t, b1 and
    // b2 receive the distance and barycentrics of every lane hit; other lanes' values
    // mean nothing.
    [[gnu::always_inline]] int hits(const triangles_kd_tree::block& b, float t_min, float t_max, float* t, float* b1,
                                    float* b2) const
    {
#if PELARN_BLOCK_RAY_SSE
        return hits_sse(b, t_min, t_max, t, b1, b2);
#else
        return hits_plain(b, t_min, t_max, t, b1, b2);
#endif
    }

    // An edge function that came out exactly 0, again in double precision: the
    // products of two floats are exact there, so the sign is right. `x` and `y` are the
    // moved corners; u, v, w the functions of the edges p1-p2, p2-p0 and p0-p1.
    static void exact_edges(const float x[3], const float y[3], float& u, float& v, float& w)
    {
        u = static_cast<float>(static_cast<double>(x[2]) * y[1] - static_cast<double>(y[2]) * x[1]);
        v = static_cast<float>(static_cast<double>(x[0]) * y[2] - static_cast<double>(y[0]) * x[2]);
        w = static_cast<float>(static_cast<double>(x[1]) * y[0] - static_cast<double>(y[1]) * x[0]);
    }

    // The bound of the rounding error of a hit's distance, from the largest
    // magnitudes of the moved corners' coordinates (mx, my, mz, z already scaled by
    // the shear), |1 / the edge functions' sum| and the ray's `ex` and `ey`. Each
    // float operation of the test errs by at most half an ulp; these are the bounds of
    // the errors that pile up on the way (the corners' moves, the edge functions, the
    // weighted sum of z), gathered into as few operations as the bound allows, for it
    // is weighed for every lane that passes the other tests. The edge functions of a
    // lane inside the triangle share one sign, so their largest magnitude is at most
    // that of their sum: that term needs no magnitude of its own. A hit at or before
    // the bound cannot be told from one behind the start.
    // error = mz (sum_term + |inv| (corner_term mx my + mz (ey mx + ex my))).
    static constexpr float sum_term = 6.0f * rounding_units(3) * 1.0001f;
    static constexpr float corner_term = 6.0f * (rounding_units(2) + 2.0f * rounding_units(6));
    static constexpr float shear_rounding = 6.0f * rounding_units(6);
    static float distance_error(float mx, float my, float mz, float inv_abs, float ex, float ey)
    {
        return mz * (sum_term + inv_abs * (corner_term * (mx * my) + mz * (ey * mx + ex * my)));
    }

    // Whether no two of the edge functions have opposite signs, and not all are 0.
    static bool inside(float u, float v, float w)
    {
        const bool negative = u < 0.0f || v < 0.0f || w < 0.0f;
        const bool positive = u > 0.0f || v > 0.0f || w > 0.0f;
        return negative != positive;
    }

    int hits_plain(const triangles_kd_tree::block& b, float t_min, float t_max, float* t, float* b1,
                   float* b2) const
    {
        int lanes = 0;
        for (int k = 0; k < 4; ++k) {
            float x[3];
            float y[3];
            float z[3];
            for (int c = 0; c < 3; ++c) {
                const float px = b.corners[c][kx][k] - o[0];
                const float py = b.corners[c][ky][k] - o[1];
                const float pz = b.corners[c][kz][k] - o[2];
                x[c] = px - sx * pz;
                y[c] = py - sy * pz;
                z[c] = sz * pz;
            }
            float u = x[2] * y[1] - y[2] * x[1];
            float v = x[0] * y[2] - y[0] * x[2];
            float w = x[1] * y[0] - y[1] * x[0];
            if (inside(u, v, w) && (u == 0.0f || v == 0.0f || w == 0.0f))
                exact_edges(x, y, u, v, w);
            const float det = (u + v) + w;
            const float inv = 1.0f / det;
            const float dist = ((u * z[0] + v * z[1]) + w * z[2]) * inv;
            // Written so that a NaN fails every comparison, as in the SSE test.
            const auto largest = [](const float* a) {
                return std::fmax(std::fmax(std::fabs(a[0]), std::fabs(a[1])), std::fabs(a[2]));
            };
            const float error = distance_error(largest(x), largest(y), largest(z), std::fabs(inv), ex, ey);
            const bool ok = inside(u, v, w) && std::fabs(det) <= 3.4028235e38f && dist > t_min && dist > error &&
                            dist <= t_max;
            t[k] = dist;
            b1[k] = v * inv;
            b2[k] = w * inv;
            if (ok) lanes |= 1 << k;
        }
        return lanes;
    }

#if PELARN_BLOCK_RAY_SSE
    [[gnu::always_inline]] int hits_sse(const triangles_kd_tree::block& b, float t_min, float t_max, float* t,
                                        float* b1, float* b2) const
    {
        __m128 x[3];
        __m128 y[3];
        for (int c = 0; c < 3; ++c) {
            const __m128 px = _mm_sub_ps(_mm_load_ps(b.corners[c][kx]), o4[0]);
            const __m128 py = _mm_sub_ps(_mm_load_ps(b.corners[c][ky]), o4[1]);
            const __m128 pz = _mm_sub_ps(_mm_load_ps(b.corners[c][kz]), o4[2]);
            x[c] = _mm_sub_ps(px, _mm_mul_ps(sx4, pz));
            y[c] = _mm_sub_ps(py, _mm_mul_ps(sy4, pz));
        }
        __m128 u = _mm_sub_ps(_mm_mul_ps(x[2], y[1]), _mm_mul_ps(y[2], x[1]));
        __m128 v = _mm_sub_ps(_mm_mul_ps(x[0], y[2]), _mm_mul_ps(y[0], x[2]));
        __m128 w = _mm_sub_ps(_mm_mul_ps(x[1], y[0]), _mm_mul_ps(y[1], x[0]));
        int in = inside_mask(u, v, w);
        if (in == 0)
            return 0;
        const __m128 zero = _mm_setzero_ps();
        const int on_edge =
            in & _mm_movemask_ps(_mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(u, zero), _mm_cmpeq_ps(v, zero)), _mm_cmpeq_ps(w, zero)));
        if (on_edge != 0) {
            alignas(16) float xs[3][4];
            alignas(16) float ys[3][4];
            alignas(16) float us[4];
            alignas(16) float vs[4];
            alignas(16) float ws[4];
            for (int c = 0; c < 3; ++c) {
                _mm_store_ps(xs[c], x[c]);
                _mm_store_ps(ys[c], y[c]);
            }
            _mm_store_ps(us, u);
            _mm_store_ps(vs, v);
            _mm_store_ps(ws, w);
            redo_edges(on_edge, xs, ys, us, vs, ws);
            u = _mm_load_ps(us);
            v = _mm_load_ps(vs);
            w = _mm_load_ps(ws);
            in = inside_mask(u, v, w);
            if (in == 0)
                return 0;
        }
        __m128 z[3];
        for (int c = 0; c < 3; ++c)
            z[c] = _mm_mul_ps(sz4, _mm_sub_ps(_mm_load_ps(b.corners[c][kz]), o4[2]));
        const __m128 det = _mm_add_ps(_mm_add_ps(u, v), w);
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), det);
        const __m128 dist = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, z[0]), _mm_mul_ps(v, z[1])), _mm_mul_ps(w, z[2])), inv);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 magnitude = _mm_andnot_ps(sign, det);
        const __m128 in_range = _mm_and_ps(
            _mm_cmple_ps(magnitude, _mm_set1_ps(3.4028235e38f)),
            _mm_and_ps(_mm_cmpgt_ps(dist, _mm_set1_ps(t_min)), _mm_cmple_ps(dist, _mm_set1_ps(t_max))));
        _mm_storeu_ps(t, dist);
        _mm_storeu_ps(b1, _mm_mul_ps(v, inv));
        _mm_storeu_ps(b2, _mm_mul_ps(w, inv));
        in &= _mm_movemask_ps(in_range);
        // Most lanes that fail do so here, before their error is weighed.
        if (in == 0)
            return 0;
        const auto largest = [sign](__m128 a, __m128 b, __m128 c) {
            return _mm_max_ps(_mm_max_ps(_mm_andnot_ps(sign, a), _mm_andnot_ps(sign, b)), _mm_andnot_ps(sign, c));
        };
        const __m128 mx = largest(x[0], x[1], x[2]);
        const __m128 my = largest(y[0], y[1], y[2]);
        const __m128 mz = largest(z[0], z[1], z[2]);
        const __m128 shear = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(ey), mx), _mm_mul_ps(_mm_set1_ps(ex), my));
        const __m128 corners =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(corner_term), _mm_mul_ps(mx, my)), _mm_mul_ps(mz, shear));
        const __m128 error =
            _mm_mul_ps(mz, _mm_add_ps(_mm_set1_ps(sum_term), _mm_mul_ps(_mm_andnot_ps(sign, inv), corners)));
        return in & _mm_movemask_ps(_mm_cmpgt_ps(dist, error));
    }

    // The lanes whose edge functions have no two opposite signs and are not all 0.
    [[gnu::always_inline]] static int inside_mask(__m128 u, __m128 v, __m128 w)
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 negative =
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmplt_ps(v, zero)), _mm_cmplt_ps(w, zero));
        const __m128 positive =
            _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(u, zero), _mm_cmpgt_ps(v, zero)), _mm_cmpgt_ps(w, zero));
        return _mm_movemask_ps(_mm_xor_ps(negative, positive));
    }
#endif

    // exact_edges for the lanes of `lanes`, from the moved corners stored lane by lane
    // (rows of four lanes or of eight).
    template <int Lanes>
    static void redo_edges(int lanes, const float (*xs)[Lanes], const float (*ys)[Lanes], float* us, float* vs,
                           float* ws)
    {
        while (lanes != 0) {
            const int k = __builtin_ctz(static_cast<unsigned>(lanes));
            lanes &= lanes - 1;
            const float x[3] = {xs[0][k], xs[1][k], xs[2][k]};
            const float y[3] = {ys[0][k], ys[1][k], ys[2][k]};
            exact_edges(x, y, us[k], vs[k], ws[k]);
        }
    }

#if PELARN_TREE_AVX2
    // The lanes of `first` and `second` hit, as bits 0-3 and 4-7, with their t, b1 and
    // b2 in the same order: `hits` of both blocks in one eight-lane go. Only for code
    // compiled for AVX2; without fused multiply-adds, so each lane rounds as the
    // scalar test does.
    __attribute__((target("avx2"))) int hits_two(const triangles_kd_tree::block& first,
                                                 const triangles_kd_tree::block& second, float t_min, float t_max,
                                                 float* t, float* b1, float* b2) const
    {
        const __m256 ox = _mm256_broadcast_ss(&o[0]);
        const __m256 oy = _mm256_broadcast_ss(&o[1]);
        const __m256 oz = _mm256_broadcast_ss(&o[2]);
        const __m256 shear_x = _mm256_broadcast_ss(&sx);
        const __m256 shear_y = _mm256_broadcast_ss(&sy);
        __m256 x[3];
        __m256 y[3];
        for (int c = 0; c < 3; ++c) {
            const __m256 px = _mm256_sub_ps(pair(first.corners[c][kx], second.corners[c][kx]), ox);
            const __m256 py = _mm256_sub_ps(pair(first.corners[c][ky], second.corners[c][ky]), oy);
            const __m256 pz = _mm256_sub_ps(pair(first.corners[c][kz], second.corners[c][kz]), oz);
            x[c] = _mm256_sub_ps(px, _mm256_mul_ps(shear_x, pz));
            y[c] = _mm256_sub_ps(py, _mm256_mul_ps(shear_y, pz));
        }
        __m256 u = _mm256_sub_ps(_mm256_mul_ps(x[2], y[1]), _mm256_mul_ps(y[2], x[1]));
        __m256 v = _mm256_sub_ps(_mm256_mul_ps(x[0], y[2]), _mm256_mul_ps(y[0], x[2]));
        __m256 w = _mm256_sub_ps(_mm256_mul_ps(x[1], y[0]), _mm256_mul_ps(y[1], x[0]));
        int in = inside_mask_eight(u, v, w);
        if (in == 0)
            return 0;
        const __m256 zero = _mm256_setzero_ps();
        const int on_edge = in & _mm256_movemask_ps(_mm256_or_ps(
                                     _mm256_or_ps(_mm256_cmp_ps(u, zero, _CMP_EQ_OQ), _mm256_cmp_ps(v, zero, _CMP_EQ_OQ)),
                                     _mm256_cmp_ps(w, zero, _CMP_EQ_OQ)));
        if (on_edge != 0) {
            alignas(32) float xs[3][8];
            alignas(32) float ys[3][8];
            alignas(32) float us[8];
            alignas(32) float vs[8];
            alignas(32) float ws[8];
            for (int c = 0; c < 3; ++c) {
                _mm256_store_ps(xs[c], x[c]);
                _mm256_store_ps(ys[c], y[c]);
            }
            _mm256_store_ps(us, u);
            _mm256_store_ps(vs, v);
            _mm256_store_ps(ws, w);
            redo_edges(on_edge, xs, ys, us, vs, ws);
            u = _mm256_load_ps(us);
            v = _mm256_load_ps(vs);
            w = _mm256_load_ps(ws);
            in = inside_mask_eight(u, v, w);
            if (in == 0)
                return 0;
        }
        const __m256 shear_z = _mm256_broadcast_ss(&sz);
        __m256 z[3];
        for (int c = 0; c < 3; ++c)
            z[c] = _mm256_mul_ps(shear_z, _mm256_sub_ps(pair(first.corners[c][kz], second.corners[c][kz]), oz));
        const __m256 det = _mm256_add_ps(_mm256_add_ps(u, v), w);
        const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), det);
        const __m256 dist = _mm256_mul_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(u, z[0]), _mm256_mul_ps(v, z[1])), _mm256_mul_ps(w, z[2])),
            inv);
        const __m256 sign = _mm256_set1_ps(-0.0f);
        const __m256 magnitude = _mm256_andnot_ps(sign, det);
        const __m256 in_range =
            _mm256_and_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(3.4028235e38f), _CMP_LE_OQ),
                          _mm256_and_ps(_mm256_cmp_ps(dist, _mm256_set1_ps(t_min), _CMP_GT_OQ),
                                        _mm256_cmp_ps(dist, _mm256_set1_ps(t_max), _CMP_LE_OQ)));
        _mm256_storeu_ps(t, dist);
        _mm256_storeu_ps(b1, _mm256_mul_ps(v, inv));
        _mm256_storeu_ps(b2, _mm256_mul_ps(w, inv));
        in &= _mm256_movemask_ps(in_range);
        if (in == 0)
            return 0;
        const __m256 mx = largest_eight(x[0], x[1], x[2]);
        const __m256 my = largest_eight(y[0], y[1], y[2]);
        const __m256 mz = largest_eight(z[0], z[1], z[2]);
        const __m256 shear =
            _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(ey), mx), _mm256_mul_ps(_mm256_set1_ps(ex), my));
        const __m256 corners = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(corner_term), _mm256_mul_ps(mx, my)),
                                             _mm256_mul_ps(mz, shear));
        const __m256 error = _mm256_mul_ps(
            mz, _mm256_add_ps(_mm256_set1_ps(sum_term), _mm256_mul_ps(_mm256_andnot_ps(sign, inv), corners)));
        return in & _mm256_movemask_ps(_mm256_cmp_ps(dist, error, _CMP_GT_OQ));
    }

private:
    // One row of each block, the first block's in the low lanes.
    __attribute__((target("avx2"))) static __m256 pair(const float* low, const float* high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(low)), _mm_load_ps(high), 1);
    }
    __attribute__((target("avx2"))) static __m256 largest_eight(__m256 a, __m256 b, __m256 c)
    {
        const __m256 sign = _mm256_set1_ps(-0.0f);
        return _mm256_max_ps(_mm256_max_ps(_mm256_andnot_ps(sign, a), _mm256_andnot_ps(sign, b)),
                             _mm256_andnot_ps(sign, c));
    }
    __attribute__((target("avx2"))) static int inside_mask_eight(__m256 u, __m256 v, __m256 w)
    {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 negative = _mm256_or_ps(
            _mm256_or_ps(_mm256_cmp_ps(u, zero, _CMP_LT_OQ), _mm256_cmp_ps(v, zero, _CMP_LT_OQ)),
            _mm256_cmp_ps(w, zero, _CMP_LT_OQ));
        const __m256 positive = _mm256_or_ps(
            _mm256_or_ps(_mm256_cmp_ps(u, zero, _CMP_GT_OQ), _mm256_cmp_ps(v, zero, _CMP_GT_OQ)),
            _mm256_cmp_ps(w, zero, _CMP_GT_OQ));
        return _mm256_movemask_ps(_mm256_xor_ps(negative, positive));
    }
#endif
};

} // namespace pelarn
