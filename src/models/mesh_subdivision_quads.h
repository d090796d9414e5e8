// The quads and edges that each face and edge of one subdivision level gives the next,
// and the small steps the level, normal and record phases of mesh_subdivision share.
// Included only by the mesh_subdivision sources; every name carries the subdivision
// prefix, so the sources can share a unity translation unit.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>

#include "models/mesh_records.h"
#include "util/parallel_parts.h"

namespace pelarn {

// Late sums are sorted by where they go into this many buckets, which are then added
// side by side, each in chunk order.
constexpr int subdivision_late_buckets = 8;

inline int subdivision_bucket(int element, int count)
{
    return static_cast<int>(static_cast<long long>(element) * subdivision_late_buckets / count);
}

// One quad of the next level: corners and edges (see the header for the layout).
struct subdivision_quad {
    std::array<int, 4> vertex_indices;
    std::array<int, 4> edge_indices;
};

// Calls sink(f, s, n, i, quad) for each quad of faces [f_begin, f_end) of `from` in
// order: face f with corners s .. s + n - 1 gives quad s + i at its corner i.
template <class Level, class Sink>
[[gnu::always_inline]] inline void for_each_subdivision_quad(const Level& from, int f_begin, int f_end, Sink&& sink)
{
    const int nv = from.vertex_count();
    const int ne = from.edge_count();
    const int* corner_vertex = from.corner_vertex.data();
    const int* corner_edge = from.corner_edge.data();
    const std::uint8_t* edge_out = from.corner_edge_out.data();
    for (int f = f_begin; f < f_end; ++f) {
        const int s = from.corner_start[f];
        const int n = from.corner_start[f + 1] - s;
        const int face_point = nv + ne + f;
        for (int i = 0; i < n; ++i) {
            const int prev = i == 0 ? n - 1 : i - 1;
            const int v = corner_vertex[s + i];
            const int a = corner_edge[s + i];
            const int p = corner_edge[s + prev];
            // The half of each split edge that touches v: edge a's first half where a
            // starts at v, edge p's second half where p starts at the corner before.
            // Worked out without branches: which way an edge runs follows no pattern the
            // processor could guess.
            const int a_half = a + ne * (1 - edge_out[s + i]);
            const int p_half = p + ne * edge_out[s + prev];
            const subdivision_quad quad{{{v, nv + a, face_point, nv + p}},
                                        {{a_half, 2 * ne + s + i, 2 * ne + s + prev, p_half}}};
            sink(f, s, n, i, quad);
        }
    }
}

// Calls sink(j, a, b) for the edges of the next level that the edges [e_begin, e_end)
// and the faces [f_begin, f_end) of `from` make, a and b their ends: both halves of a
// split edge, and the spokes from a face's edge points to its face point.
template <class Level, class Sink>
[[gnu::always_inline]] inline void for_each_subdivision_edge(const Level& from, int e_begin, int e_end, int f_begin,
                                                            int f_end, Sink&& sink)
{
    const int nv = from.vertex_count();
    const int ne = from.edge_count();
    for (int e = e_begin; e < e_end; ++e) sink(e, from.ends[e][0], nv + e);
    for (int e = e_begin; e < e_end; ++e) sink(ne + e, from.ends[e][1], nv + e);
    for (int f = f_begin; f < f_end; ++f) {
        for (int c = from.corner_start[f]; c < from.corner_start[f + 1]; ++c) {
            sink(2 * ne + c, nv + from.corner_edge[c], nv + ne + f);
        }
    }
}

// The ends of a half of a split edge of `from` (index below 2 ne in the next level).
template <class Level>
std::array<int, 2> subdivision_half_ends(const Level& from, int j)
{
    const int ne = from.edge_count();
    const int nv = from.vertex_count();
    if (j < ne) return {{from.ends[j][0], nv + j}};
    return {{from.ends[j - ne][1], nv + j - ne}};
}

inline uv subdivision_mean(const uv& a, const uv& b) { return (a + b) / 2.0f; }

// A uv point that every pass gives back unchanged in its every mean and centre: both
// coordinates +0.0 (a mean of -0.0s stays -0.0, which a blank record does not hold) and
// not selected.
inline bool subdivision_blank_uv(const uv_point& p)
{
    return !p.select && !std::signbit(p.uv.u) && !std::signbit(p.uv.v) && p.uv.u == 0.0f && p.uv.v == 0.0f;
}

template <class Level>
uv subdivision_centre_uv(const Level& from, int s, int n)
{
    uv centre;
    for (int k = 0; k < n; ++k) centre += from.corner_uv[s + k].uv;
    return centre / static_cast<float>(n);
}

// Writes the uv points of quad corner i of a face whose corners start at s.
template <class Level>
[[gnu::always_inline]] inline void put_subdivision_quad_uvs(const Level& from, int s, int n, int i, const uv& centre,
                                                            uv_point* out)
{
    const int next = i + 1 == n ? 0 : i + 1;
    const int prev = i == 0 ? n - 1 : i - 1;
    const uv_point* corner = from.corner_uv.data() + s;
    out[0] = corner[i];
    out[1] = uv_point(subdivision_mean(corner[i].uv, corner[next].uv));
    out[2] = uv_point(centre);
    out[3] = uv_point(subdivision_mean(corner[prev].uv, corner[i].uv));
}

// The same into a quad's corner uvs; gives the quad's uv selection bits (face::uv_select_bits).
template <class Level>
[[gnu::always_inline]] inline std::uint8_t put_subdivision_quad_uvs(const Level& from, int s, int n, int i,
                                                                    const uv& centre, std::array<uv, 4>& out)
{
    const int next = i + 1 == n ? 0 : i + 1;
    const int prev = i == 0 ? n - 1 : i - 1;
    const uv_point* corner = from.corner_uv.data() + s;
    out = {{corner[i].uv, subdivision_mean(corner[i].uv, corner[next].uv), centre,
            subdivision_mean(corner[prev].uv, corner[i].uv)}};
    return corner[i].select ? 1 : 0;
}

// Part `part` of `parts` of `count` items, as ints.
struct subdivision_range {
    int begin;
    int end;
};
inline subdivision_range subdivision_part(int count, int parts, int part)
{
    const auto n = static_cast<std::size_t>(count);
    return {static_cast<int>(parallel_part_begin(n, parts, part)), static_cast<int>(parallel_part_begin(n, parts, part + 1))};
}

} // namespace pelarn
