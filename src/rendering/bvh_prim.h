// The boxes the ray-tracing tree is built from, and the four-lane arithmetic on
// them: one listing of a triangle (the whole of it, or a piece of a thin one) is a
// box with the triangle's index word in its spare lane, 32 bytes aligned to 16, so
// the build reads and sorts one array of them in place. Shared by the tree's build
// and the cutting of thin triangles before it; nothing here is read by a query.
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "util/huge_page_allocator.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace pelarn {

// Four floats, one box corner with a spare lane, handled at once where SSE exists. The
// running value is always the second operand of min and max: a lane that is not a
// number then leaves it as it was, so a coordinate that is not a number never widens
// a box (such a triangle never hits, so no box has to reach it).
#if defined(__SSE2__) || defined(_M_X64)
using bvh_v4 = __m128;
inline bvh_v4 bvh_load(const float* p) { return _mm_load_ps(p); }
inline void bvh_store(float* p, bvh_v4 v) { _mm_store_ps(p, v); }
inline bvh_v4 bvh_splat(float f) { return _mm_set1_ps(f); }
inline bvh_v4 bvh_min(bvh_v4 v, bvh_v4 running) { return _mm_min_ps(v, running); }
inline bvh_v4 bvh_max(bvh_v4 v, bvh_v4 running) { return _mm_max_ps(v, running); }
inline bvh_v4 bvh_add(bvh_v4 a, bvh_v4 b) { return _mm_add_ps(a, b); }
inline bvh_v4 bvh_sub(bvh_v4 a, bvh_v4 b) { return _mm_sub_ps(a, b); }
inline bvh_v4 bvh_mul(bvh_v4 a, bvh_v4 b) { return _mm_mul_ps(a, b); }
// The three coordinates with the spare lane made 0: a box's low corner carries the
// index word there, whose bits read as some float, tiny or not a number, that the
// arithmetic on the coordinates had better not meet.
inline bvh_v4 bvh_xyz(bvh_v4 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }
// Each lane truncated to a whole number in [0, top]; not-a-number gives 0.
inline void bvh_clamped_ints(bvh_v4 v, bvh_v4 top, int out[4])
{
    // max returns its second operand, 0, for a lane that is not a number.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top)));
}
// A bit per lane that is at least `bound` (never for not-a-number).
inline int bvh_at_least(bvh_v4 v, bvh_v4 bound) { return _mm_movemask_ps(_mm_cmpge_ps(v, bound)); }
#else
struct bvh_v4 {
    float v[4];
};
inline bvh_v4 bvh_load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void bvh_store(float* p, bvh_v4 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = v.v[i];
}
inline bvh_v4 bvh_splat(float f) { return {{f, f, f, f}}; }
template <class Op>
inline bvh_v4 bvh_lanes(bvh_v4 a, bvh_v4 b, Op op)
{
    return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline bvh_v4 bvh_min(bvh_v4 v, bvh_v4 running)
{
    return bvh_lanes(v, running, [](float x, float r) { return x < r ? x : r; });
}
inline bvh_v4 bvh_max(bvh_v4 v, bvh_v4 running)
{
    return bvh_lanes(v, running, [](float x, float r) { return x > r ? x : r; });
}
inline bvh_v4 bvh_add(bvh_v4 a, bvh_v4 b) { return bvh_lanes(a, b, [](float x, float y) { return x + y; }); }
inline bvh_v4 bvh_sub(bvh_v4 a, bvh_v4 b) { return bvh_lanes(a, b, [](float x, float y) { return x - y; }); }
inline bvh_v4 bvh_mul(bvh_v4 a, bvh_v4 b) { return bvh_lanes(a, b, [](float x, float y) { return x * y; }); }
inline bvh_v4 bvh_xyz(bvh_v4 v) { return {{v.v[0], v.v[1], v.v[2], 0.0f}}; }
inline void bvh_clamped_ints(bvh_v4 v, bvh_v4 top, int out[4])
{
    for (int i = 0; i < 4; ++i) {
        const float x = v.v[i];
        out[i] = !(x > 0.0f) ? 0 : x >= top.v[i] ? static_cast<int>(top.v[i]) : static_cast<int>(x);
    }
}
inline int bvh_at_least(bvh_v4 v, bvh_v4 bound)
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= v.v[i] >= bound.v[i] ? 1 << i : 0;
    return bits;
}
#endif

// Bounds on three axes (the fourth lane means nothing), growing from empty.
struct bvh_bounds {
    bvh_v4 lo = bvh_splat(std::numeric_limits<float>::infinity());
    bvh_v4 hi = bvh_splat(-std::numeric_limits<float>::infinity());

    void add(bvh_v4 plo, bvh_v4 phi)
    {
        lo = bvh_min(plo, lo);
        hi = bvh_max(phi, hi);
    }
    void add(const bvh_bounds& b) { add(b.lo, b.hi); }
    // Half the surface area; infinite for an empty box.
    float half_area() const
    {
        alignas(16) float d[4];
        bvh_store(d, bvh_sub(hi, lo));
        if (!(d[0] >= 0.0f && d[1] >= 0.0f && d[2] >= 0.0f))
            return std::numeric_limits<float>::infinity();
        return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
    }
    void get(float out_lo[3], float out_hi[3]) const
    {
        alignas(16) float l[4];
        alignas(16) float h[4];
        bvh_store(l, lo);
        bvh_store(h, hi);
        for (int a = 0; a < 3; ++a) {
            out_lo[a] = l[a];
            out_hi[a] = h[a];
        }
    }
};

// One listing: its box, with the index word (record index and trim flag) in the
// last lane of the low corner.
struct alignas(16) bvh_prim {
    // Left unwritten: every slot is filled before it is read.
    bvh_prim() {}
    float lo[4]; // the index word in the last lane
    float hi[4];
    std::uint32_t word() const
    {
        std::uint32_t i;
        std::memcpy(&i, &lo[3], sizeof i);
        return i;
    }
    bvh_v4 low() const { return bvh_xyz(bvh_load(lo)); }
    bvh_v4 high() const { return bvh_load(hi); }
};

// On huge pages like the tree itself: made anew for every build, the boxes would
// otherwise cost a page fault every few kilobytes on their first writes.
using bvh_prim_array = std::vector<bvh_prim, huge_page_allocator<bvh_prim>>;

} // namespace pelarn
