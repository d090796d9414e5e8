// Normals and crease flags of any three element arrays: those of a polygon mesh and
// those of its display mesh alike.
#pragma once
#include <cstddef>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Derives every face, vertex and edge normal and every crease flag (and with them the
// corner normals, see corner_normal) from the
// positions and the face corners. The faces' edge indices must be current. An edge
// is a crease when the first two faces at it (in face order) meet at an angle whose
// cosine lies strictly below cos(crease_angle_degrees).
void calc_normals(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                  float crease_angle_degrees);

// The steps of calc_normals one by one, for a caller that holds its faces in another
// form (the subdivision derives the normals of its last level while it writes the
// records). Used in calc_normals' order, they give the same bits.
namespace mesh_normal_steps {

// A vertex or edge that no face with an area reaches still needs some direction.
constexpr vector normal_without_faces{0.0f, 1.0f, 0.0f};

// The cosine below which two faces at an edge make it a crease.
float crease_cosine(float crease_angle_degrees);

// The normal of a triangle, or of a quad when p3 is given (the sum of its two
// triangles' cross products from p0), before it is made unit length.
[[gnu::always_inline]] inline vector face_cross_sum(const vector& p0, const vector& p1, const vector& p2,
                                                    const vector* p3)
{
    vector n = cross_product(p1 - p0, p2 - p0);
    if (p3) n += cross_product(p2 - p0, *p3 - p0);
    return n;
}
// The unit normal.
[[gnu::always_inline]] inline vector face_normal(const vector& p0, const vector& p1, const vector& p2, const vector* p3)
{
    vector n = face_cross_sum(p0, p1, p2, p3);
    n.normalize();
    return n;
}

// The sums of face normals made unit length.
inline vector finished_edge_normal(vector sum)
{
    if (sum == vector()) return normal_without_faces;
    sum.normalize();
    return sum;
}
inline vector finished_vertex_normal(const vector& sum)
{
    if (sum == vector()) return normal_without_faces;
    return sum / sum.length();
}

// The normal of corner k of face `f` at a vertex on a crease: the normal of the one
// smooth edge of the two at the corner, else the face's own. The edges' crease flags
// and normals are read through `crease_of(e)` and `normal_of(e)`, wherever their
// arrays keep them; only the smooth edge's normal is read.
template <class Face, class CreaseOf, class NormalOf>
vector crease_corner_normal(const Face& f, int k, const CreaseOf& crease_of, const NormalOf& normal_of,
                            const vector& face_normal)
{
    const int n = f.angle_count;
    const int leaving = f.edge_indices[k];
    const int arriving = f.edge_indices[(k + n - 1) % n];
    const bool leaving_crease = crease_of(leaving);
    const bool arriving_crease = crease_of(arriving);
    if (leaving_crease && !arriving_crease) return normal_of(arriving);
    if (arriving_crease && !leaving_crease) return normal_of(leaving);
    return face_normal;
}

// What each of an array of vectors becomes, in place: made unit length as
// vector::normalize does (a zero length leaves it), or finished as an edge's or a
// vertex's sum of face normals is above.
enum class normalizing { unit, edge_sum, vertex_sum };
// The same bits as the functions above one by one; four at a time where SSE exists.
void normalize_all(vector* vectors, std::size_t count, normalizing how);
// One at a time, always: what processors without SSE run, and what the four-wide
// path must agree with.
void normalize_all_plain(vector* vectors, std::size_t count, normalizing how);

// calc_normals on one thread, face by face.
void calc_normals_serial(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                         float crease_angle_degrees);
// calc_normals with the faces cut into stretches of about `faces_per_chunk`, worked
// on by up to `threads` threads; the same bits as calc_normals_serial for any number
// of threads and any stretch length. calc_normals picks both from the mesh's size and
// the machine.
void calc_normals_in_chunks(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                            float crease_angle_degrees, int threads, std::size_t faces_per_chunk);

} // namespace mesh_normal_steps

// The normal of corner k of face `f` as calc_normals derives it: the corner's vertex
// normal, unless the vertex ends a crease edge; then the normal of the one smooth edge
// of the two at the corner, else the face's own. Read from the normals and crease
// flags calc_normals (or the subdivision) set last: no record keeps it.
inline vector corner_normal(const std::vector<vertex>& vertices, const std::vector<edge>& edges, const face& f, int k)
{
    const vertex& v = vertices[static_cast<std::size_t>(f.vertex_indices[k])];
    if (!v.on_crease) return v.normal;
    return mesh_normal_steps::crease_corner_normal(
        f, k, [&edges](int e) { return edges[static_cast<std::size_t>(e)].crease; },
        [&edges](int e) { return edges[static_cast<std::size_t>(e)].normal; }, f.normal);
}

} // namespace pelarn
