#include "models/mesh_normals.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#define MESH_NORMALS_SSE 1
#include <xmmintrin.h>
#else
#define MESH_NORMALS_SSE 0
#endif

namespace pelarn {

namespace mesh_normal_steps {

float crease_cosine(float crease_angle_degrees)
{
    // Single-precision pi, so that the crease cosine is the same on every platform.
    constexpr float pi_f = 3.1415927f;
    return std::cos(crease_angle_degrees * pi_f / 180.0f);
}

void normalize_all_plain(vector* vectors, std::size_t count, normalizing how)
{
    for (std::size_t i = 0; i < count; ++i) {
        vector& v = vectors[i];
        switch (how) {
        case normalizing::unit: v.normalize(); break;
        case normalizing::edge_sum: v = finished_edge_normal(v); break;
        case normalizing::vertex_sum: v = finished_vertex_normal(v); break;
        }
    }
}

void normalize_all(vector* vectors, std::size_t count, normalizing how)
{
#if MESH_NORMALS_SSE
    // The square root and the divisions are exactly rounded in both forms, and the
    // length is summed in vector::length's order, so the lanes match the plain path.
    const __m128 zero = _mm_setzero_ps();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        vector* v = vectors + i;
        const __m128 x = _mm_set_ps(v[3].x, v[2].x, v[1].x, v[0].x);
        const __m128 y = _mm_set_ps(v[3].y, v[2].y, v[1].y, v[0].y);
        const __m128 z = _mm_set_ps(v[3].z, v[2].z, v[1].z, v[0].z);
        const __m128 length =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        __m128 divide = _mm_cmpeq_ps(zero, zero);  // every lane
        if (how != normalizing::vertex_sum) divide = _mm_cmpneq_ps(length, zero);
        alignas(16) float xs[4];
        alignas(16) float ys[4];
        alignas(16) float zs[4];
        _mm_store_ps(xs, _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(x, length)), _mm_andnot_ps(divide, x)));
        _mm_store_ps(ys, _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(y, length)), _mm_andnot_ps(divide, y)));
        _mm_store_ps(zs, _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(z, length)), _mm_andnot_ps(divide, z)));
        const int zero_sums = how == normalizing::unit ? 0
                                                       : _mm_movemask_ps(_mm_and_ps(
                                                             _mm_and_ps(_mm_cmpeq_ps(x, zero), _mm_cmpeq_ps(y, zero)),
                                                             _mm_cmpeq_ps(z, zero)));
        for (int k = 0; k < 4; ++k) {
            v[k] = (zero_sums >> k) & 1 ? normal_without_faces : vector(xs[k], ys[k], zs[k]);
        }
    }
    normalize_all_plain(vectors + i, count - i, how);
#else
    normalize_all_plain(vectors, count, how);
#endif
}

} // namespace mesh_normal_steps

void calc_normals(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                  float crease_angle_degrees)
{
    namespace steps = mesh_normal_steps;
    for (vertex& v : vertices) v.normal = vector();
    for (edge& e : edges) {
        e.normal = vector();
        e.crease = false;
    }
    const float crease_cos = steps::crease_cosine(crease_angle_degrees);

    std::vector<bool> on_crease(vertices.size(), false);
    // Saturating at 2 is enough: only the second face at an edge decides its crease.
    std::vector<std::uint8_t> faces_seen(edges.size(), 0);

    for (face& f : faces) {
        const auto& c = f.vertex_indices;
        const vector n = steps::face_normal(vertices[c[0]].pos, vertices[c[1]].pos, vertices[c[2]].pos,
                                            f.angle_count == 4 ? &vertices[c[3]].pos : nullptr);
        f.normal = n;
        for (int k = 0; k < f.angle_count; ++k) {
            vertices[f.vertex_indices[k]].normal += n;
            const int j = f.edge_indices[k];
            edge& e = edges[j];
            if (faces_seen[j] == 1 && dot_product(n, e.normal) < crease_cos) {
                e.crease = true;
                on_crease[e.vertex_indices[0]] = true;
                on_crease[e.vertex_indices[1]] = true;
            }
            e.normal += n;
            if (faces_seen[j] < 2) ++faces_seen[j];
        }
    }

    for (edge& e : edges) e.normal = steps::finished_edge_normal(e.normal);
    for (vertex& v : vertices) v.normal = steps::finished_vertex_normal(v.normal);

    for (face& f : faces) {
        const int n = f.angle_count;
        for (int k = 0; k < n; ++k) {
            const int vi = f.vertex_indices[k];
            if (!on_crease[vi]) {
                f.vertex_normals[k] = vertices[vi].normal;
                continue;
            }
            const edge& leaving = edges[f.edge_indices[k]];
            const edge& arriving = edges[f.edge_indices[(k + n - 1) % n]];
            f.vertex_normals[k] =
                steps::crease_corner_normal(leaving.crease, leaving.normal, arriving.crease, arriving.normal, f.normal);
        }
    }
}

} // namespace pelarn

#undef MESH_NORMALS_SSE
