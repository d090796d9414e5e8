// A ray as the kd-tree's leaf test reads it, and that test: Moller-Trumbore in single
// precision for the four triangles of a leaf block at once.
//
// Rule: each lane rounds exactly as the scalar test of that triangle alone would, so
// the nearest hit does not depend on how a triangle was grouped. The SSE test does the
// scalar test's operations in the same order (no fused multiply-add), and the plain
// C++ test, which serves processors without SSE, does them lane by lane. Both are
// always compiled where SSE exists, so a test can hold one against the other. Where
// the tree chose eight lanes, code compiled for AVX2 tests two blocks at once, again
// with the same operations in the same order.
//
// det exactly 0 (a ray parallel to the plane, a triangle without area, an unused lane)
// misses; so does any test whose numbers are not finite.
#pragma once
#include "core/vector.h"
#include "rendering/triangles_kd_tree.h"

#if defined(__SSE2__) || defined(_M_X64)
#define PELARN_BLOCK_RAY_SSE 1
#include <xmmintrin.h>
#else
#define PELARN_BLOCK_RAY_SSE 0
#endif

namespace pelarn {

struct block_ray {
    float o[3];
    float d[3];
#if PELARN_BLOCK_RAY_SSE
    // Each coordinate in all four lanes.
    __m128 o4[3];
    __m128 d4[3];
#endif

    block_ray(const vector& origin, const vector& direction)
    {
        for (int a = 0; a < 3; ++a) {
            o[a] = origin[a];
            d[a] = direction[a];
#if PELARN_BLOCK_RAY_SSE
            o4[a] = _mm_set1_ps(origin[a]);
            d4[a] = _mm_set1_ps(direction[a]);
#endif
        }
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

    int hits_plain(const triangles_kd_tree::block& b, float t_min, float t_max, float* t, float* b1,
                   float* b2) const
    {
        int lanes = 0;
        for (int k = 0; k < 4; ++k) {
            const float e1x = b.edge1[0][k];
            const float e1y = b.edge1[1][k];
            const float e1z = b.edge1[2][k];
            const float e2x = b.edge2[0][k];
            const float e2y = b.edge2[1][k];
            const float e2z = b.edge2[2][k];
            // p = d x e2
            const float px = d[1] * e2z - d[2] * e2y;
            const float py = d[2] * e2x - d[0] * e2z;
            const float pz = d[0] * e2y - d[1] * e2x;
            const float det = (e1x * px + e1y * py) + e1z * pz;
            const float inv = 1.0f / det;
            // s = o - p0
            const float sx = o[0] - b.p0[0][k];
            const float sy = o[1] - b.p0[1][k];
            const float sz = o[2] - b.p0[2][k];
            const float u = ((sx * px + sy * py) + sz * pz) * inv;
            // q = s x e1
            const float qx = sy * e1z - sz * e1y;
            const float qy = sz * e1x - sx * e1z;
            const float qz = sx * e1y - sy * e1x;
            const float v = ((d[0] * qx + d[1] * qy) + d[2] * qz) * inv;
            const float dist = ((e2x * qx + e2y * qy) + e2z * qz) * inv;
            // Written so that a NaN fails every comparison, as in the SSE test.
            const bool ok = det != 0.0f && u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f && !(u + v > 1.0f) &&
                            dist > t_min && dist <= t_max;
            t[k] = dist;
            b1[k] = u;
            b2[k] = v;
            if (ok) lanes |= 1 << k;
        }
        return lanes;
    }

#if PELARN_BLOCK_RAY_SSE
    [[gnu::always_inline]] int hits_sse(const triangles_kd_tree::block& b, float t_min, float t_max, float* t,
                                        float* b1, float* b2) const
    {
        const __m128 e1x = _mm_load_ps(b.edge1[0]);
        const __m128 e1y = _mm_load_ps(b.edge1[1]);
        const __m128 e1z = _mm_load_ps(b.edge1[2]);
        const __m128 e2x = _mm_load_ps(b.edge2[0]);
        const __m128 e2y = _mm_load_ps(b.edge2[1]);
        const __m128 e2z = _mm_load_ps(b.edge2[2]);
        // p = d x e2
        const __m128 px = _mm_sub_ps(_mm_mul_ps(d4[1], e2z), _mm_mul_ps(d4[2], e2y));
        const __m128 py = _mm_sub_ps(_mm_mul_ps(d4[2], e2x), _mm_mul_ps(d4[0], e2z));
        const __m128 pz = _mm_sub_ps(_mm_mul_ps(d4[0], e2y), _mm_mul_ps(d4[1], e2x));
        const __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 ok = _mm_cmpneq_ps(det, zero);
        const __m128 inv = _mm_div_ps(one, det);
        // s = o - p0
        const __m128 sx = _mm_sub_ps(o4[0], _mm_load_ps(b.p0[0]));
        const __m128 sy = _mm_sub_ps(o4[1], _mm_load_ps(b.p0[1]));
        const __m128 sz = _mm_sub_ps(o4[2], _mm_load_ps(b.p0[2]));
        const __m128 u =
            _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, px), _mm_mul_ps(sy, py)), _mm_mul_ps(sz, pz)), inv);
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one)));
        if (_mm_movemask_ps(ok) == 0)
            return 0;
        // q = s x e1
        const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
        const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
        const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
        const __m128 v = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(d4[0], qx), _mm_mul_ps(d4[1], qy)), _mm_mul_ps(d4[2], qz)), inv);
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmple_ps(v, one)));
        ok = _mm_andnot_ps(_mm_cmpgt_ps(_mm_add_ps(u, v), one), ok);
        const __m128 dist =
            _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)), inv);
        ok = _mm_and_ps(ok,
                        _mm_and_ps(_mm_cmpgt_ps(dist, _mm_set1_ps(t_min)), _mm_cmple_ps(dist, _mm_set1_ps(t_max))));
        _mm_storeu_ps(t, dist);
        _mm_storeu_ps(b1, u);
        _mm_storeu_ps(b2, v);
        return _mm_movemask_ps(ok);
    }
#endif

#if PELARN_TREE_AVX2
    // The lanes of `first` and `second` hit, as bits 0-3 and 4-7, with their t, b1 and
    // b2 in the same order: `hits` of both blocks in one eight-lane go. Only for code
    // compiled for AVX2; without fused multiply-adds, so each lane rounds as the
    // scalar test does.
    __attribute__((target("avx2"))) int hits_two(const triangles_kd_tree::block& first,
                                                 const triangles_kd_tree::block& second, float t_min, float t_max,
                                                 float* t, float* b1, float* b2) const
    {
        const __m256 e1x = pair(first.edge1[0], second.edge1[0]);
        const __m256 e1y = pair(first.edge1[1], second.edge1[1]);
        const __m256 e1z = pair(first.edge1[2], second.edge1[2]);
        const __m256 e2x = pair(first.edge2[0], second.edge2[0]);
        const __m256 e2y = pair(first.edge2[1], second.edge2[1]);
        const __m256 e2z = pair(first.edge2[2], second.edge2[2]);
        const __m256 dx = _mm256_broadcast_ss(&d[0]);
        const __m256 dy = _mm256_broadcast_ss(&d[1]);
        const __m256 dz = _mm256_broadcast_ss(&d[2]);
        // p = d x e2
        const __m256 px = _mm256_sub_ps(_mm256_mul_ps(dy, e2z), _mm256_mul_ps(dz, e2y));
        const __m256 py = _mm256_sub_ps(_mm256_mul_ps(dz, e2x), _mm256_mul_ps(dx, e2z));
        const __m256 pz = _mm256_sub_ps(_mm256_mul_ps(dx, e2y), _mm256_mul_ps(dy, e2x));
        const __m256 det =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e1x, px), _mm256_mul_ps(e1y, py)), _mm256_mul_ps(e1z, pz));
        const __m256 zero = _mm256_setzero_ps();
        const __m256 one = _mm256_set1_ps(1.0f);
        __m256 ok = _mm256_cmp_ps(det, zero, _CMP_NEQ_UQ);
        const __m256 inv = _mm256_div_ps(one, det);
        // s = o - p0
        const __m256 sx = _mm256_sub_ps(_mm256_broadcast_ss(&o[0]), pair(first.p0[0], second.p0[0]));
        const __m256 sy = _mm256_sub_ps(_mm256_broadcast_ss(&o[1]), pair(first.p0[1], second.p0[1]));
        const __m256 sz = _mm256_sub_ps(_mm256_broadcast_ss(&o[2]), pair(first.p0[2], second.p0[2]));
        const __m256 u = _mm256_mul_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sx, px), _mm256_mul_ps(sy, py)), _mm256_mul_ps(sz, pz)), inv);
        ok = _mm256_and_ps(ok, _mm256_and_ps(_mm256_cmp_ps(u, zero, _CMP_GE_OQ), _mm256_cmp_ps(u, one, _CMP_LE_OQ)));
        if (_mm256_movemask_ps(ok) == 0)
            return 0;
        // q = s x e1
        const __m256 qx = _mm256_sub_ps(_mm256_mul_ps(sy, e1z), _mm256_mul_ps(sz, e1y));
        const __m256 qy = _mm256_sub_ps(_mm256_mul_ps(sz, e1x), _mm256_mul_ps(sx, e1z));
        const __m256 qz = _mm256_sub_ps(_mm256_mul_ps(sx, e1y), _mm256_mul_ps(sy, e1x));
        const __m256 v = _mm256_mul_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, qx), _mm256_mul_ps(dy, qy)), _mm256_mul_ps(dz, qz)), inv);
        ok = _mm256_and_ps(ok, _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GE_OQ), _mm256_cmp_ps(v, one, _CMP_LE_OQ)));
        ok = _mm256_andnot_ps(_mm256_cmp_ps(_mm256_add_ps(u, v), one, _CMP_GT_OQ), ok);
        const __m256 dist = _mm256_mul_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e2x, qx), _mm256_mul_ps(e2y, qy)), _mm256_mul_ps(e2z, qz)), inv);
        ok = _mm256_and_ps(ok, _mm256_and_ps(_mm256_cmp_ps(dist, _mm256_set1_ps(t_min), _CMP_GT_OQ),
                                             _mm256_cmp_ps(dist, _mm256_set1_ps(t_max), _CMP_LE_OQ)));
        _mm256_storeu_ps(t, dist);
        _mm256_storeu_ps(b1, u);
        _mm256_storeu_ps(b2, v);
        return _mm256_movemask_ps(ok);
    }

private:
    // One row of each block, the first block's in the low lanes.
    __attribute__((target("avx2"))) static __m256 pair(const float* low, const float* high)
    {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(low)), _mm_load_ps(high), 1);
    }
#endif
};

} // namespace pelarn

