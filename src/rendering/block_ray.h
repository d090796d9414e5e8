// A ray as the kd-tree's leaf test reads it, and that test: Moller-Trumbore in single
// precision for the four triangles of a leaf block at once.
//
// Rule: each lane rounds exactly as the scalar test of that triangle alone would, so
// the nearest hit does not depend on how a triangle was grouped. The SSE test does the
// scalar test's operations in the same order (no fused multiply-add), and the plain
// C++ test, which serves processors without SSE, does them lane by lane. Both are
// always compiled where SSE exists, so a test can hold one against the other.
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
};

} // namespace pelarn
