/*
 * Computes face, edge and vertex normals and marks creases, where two faces meet at too sharp an
 * angle. One serial sweep serves both the results stored in the mesh and those kept beside a mesh
 * that is only read; a small edge store passed to it decides where edge results go. Large meshes
 * go through a version in phases, which adds up the same sums in the same order and so must follow
 * any change to the serial sweep. Raw sums are finished only after all faces are in, since the
 * crease test reads an edge's sum while it still holds one face.
 */
#include "models/mesh_normals.h"
#include "models/mesh_normals_beside.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "models/display_mesh_records.h"
#include "util/parallel_parts.h"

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
    // Two normals whose dot product falls below this value form a crease. At 60 degrees the limit
    // is about 0.5, so a dot product of 0.3 is a crease and 0.7 is not.
    return std::cos(crease_angle_degrees * pi_f / 180.0f);
}

// The one-at-a-time form, which also handles the vectors left over after the groups of four. The
// two forms must agree on zero vectors, or a result would depend on its position in the array.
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
    // Declared outside the loop because the leftover vectors start where it stops.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        vector* v = vectors + i;
        // _mm_set_ps takes the highest lane first, so v[0] lands in lane 0 and comes back from the
        // stores below as element 0.
        const __m128 x = _mm_set_ps(v[3].x, v[2].x, v[1].x, v[0].x);
        const __m128 y = _mm_set_ps(v[3].y, v[2].y, v[1].y, v[0].y);
        const __m128 z = _mm_set_ps(v[3].z, v[2].z, v[1].z, v[0].z);
        const __m128 length =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        __m128 divide = _mm_cmpeq_ps(zero, zero);  // every lane
        // For unit vectors and edge sums, a lane of zero length is left undivided. Vertex sums
        // divide in every lane; an all-zero one then yields NaN, which the replacement below
        // discards.
        if (how != normalizing::vertex_sum) divide = _mm_cmpneq_ps(length, zero);
        alignas(16) float xs[4];
        alignas(16) float ys[4];
        alignas(16) float zs[4];
        // Picks by mask without a branch: the quotient where divide is set, the untouched
        // component elsewhere.
        _mm_store_ps(xs, _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(x, length)), _mm_andnot_ps(divide, x)));
        _mm_store_ps(ys, _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(y, length)), _mm_andnot_ps(divide, y)));
        _mm_store_ps(zs, _mm_or_ps(_mm_and_ps(divide, _mm_div_ps(z, length)), _mm_andnot_ps(divide, z)));
        // Bit k is set when all three components of lane k are zero, so a mask of 4 means v[2]
        // alone has an empty sum. In unit mode the mask is 0, and a zero vector stays zero.
        const int zero_sums = how == normalizing::unit ? 0
                                                       : _mm_movemask_ps(_mm_and_ps(
                                                             _mm_and_ps(_mm_cmpeq_ps(x, zero), _mm_cmpeq_ps(y, zero)),
                                                             _mm_cmpeq_ps(z, zero)));
        for (int k = 0; k < 4; ++k) {
            v[k] = (zero_sums >> k) & 1 ? normal_without_faces : vector(xs[k], ys[k], zs[k]);
        }
    }
    // With 10 vectors the lanes cover 0 to 7 and this call does the last 2; with fewer than 4 it
    // does them all.
    normalize_all_plain(vectors + i, count - i, how);
#else
    normalize_all_plain(vectors, count, how);
#endif
}

} // namespace mesh_normal_steps

namespace {

// Where a sweep puts the edges' normals and crease flags: into the edges themselves
// (calc_normals), or into arrays beside edges that are only read.
struct edges_in_place {
    // A reference, so the sweep can take the store by value and still write to the caller's edges.
    std::vector<edge>& edges;

    std::size_t size() const { return edges.size(); }
    const std::array<int, 2>& ends(std::size_t j) const { return edges[j].vertex_indices; }
    void reset()
    {
        for (edge& e : edges) {
            e.normal = vector();
            e.crease = false;
        }
    }
    vector& normal(std::size_t j) { return edges[j].normal; }
    void set_crease(std::size_t j) { edges[j].crease = true; }
};

// Offers the same members as the in-place store, so the sweep compiles against either. The edges
// stay const, and their results go to the two arrays under the same index.
template <class Edges>
struct edges_beside {
    const Edges& edges;
    std::vector<vector, returned_allocator<vector>>& normals;
    // Packed bits: two threads must not write neighbouring flags at once, so this store suits the
    // serial sweep only.
    std::vector<bool>& creases;

    std::size_t size() const { return edges.size(); }
    const std::array<int, 2>& ends(std::size_t j) const { return edges[j].vertex_indices; }
    void reset()
    {
        // Sizes the arrays as well as clearing them, so the same arrays can be used again for a
        // mesh with another number of edges.
        normals.assign(edges.size(), vector());
        creases.assign(edges.size(), false);
    }
    vector& normal(std::size_t j) { return normals[j]; }
    void set_crease(std::size_t j) { creases[j] = true; }
};

// The sweep of calc_normals_serial over the faces, for faces that are only read: each
// face's normal goes to `keep_face_normal(index, normal)`; the vertex and edge normals
// come out finished, the crease flags set, and `on_crease` marks the vertices at a
// crease.
template <class edge_store, class face_array, class keep_face_normal_fn>
void sweep_faces_serial(std::vector<vertex>& vertices, edge_store edges, const face_array& faces,
                        float crease_angle_degrees, std::vector<bool>& on_crease,
                        const keep_face_normal_fn& keep_face_normal)
{
    using namespace mesh_normal_steps;
    // The normals serve as running sums from here on, so old values must go first.
    for (vertex& v : vertices) v.normal = vector();
    edges.reset();
    const float crease_cos = crease_cosine(crease_angle_degrees);

    on_crease.assign(vertices.size(), false);
    // Saturating at 2 is enough: only the second face at an edge decides its crease.
    std::vector<std::uint8_t> faces_seen(edges.size(), 0);

    for (std::size_t i = 0; i < faces.size(); ++i) {
        const auto& f = faces[i];
        const auto& c = f.vertex_indices;
        const vector n = face_normal(vertices[c[0]].pos, vertices[c[1]].pos, vertices[c[2]].pos,
                                     f.angle_count == 4 ? &vertices[c[3]].pos : nullptr);
        // Handed over by index before it is added to any sum; the sweep does not read it back from
        // the face.
        keep_face_normal(i, n);
        for (int k = 0; k < f.angle_count; ++k) {
            vertices[f.vertex_indices[k]].normal += n;
            const int j = f.edge_indices[k];
            vector& edge_normal = edges.normal(j);
            // At the second face the edge's sum is still exactly the first face's normal, so the
            // dot product compares the two faces. A third or later face is added to the sum but
            // cannot set a crease.
            if (faces_seen[j] == 1 && dot_product(n, edge_normal) < crease_cos) {
                edges.set_crease(j);
                on_crease[edges.ends(j)[0]] = true;
                on_crease[edges.ends(j)[1]] = true;
            }
            // Must follow the test: added earlier, n would be compared with a sum that already
            // contains it.
            edge_normal += n;
            if (faces_seen[j] < 2) ++faces_seen[j];
        }
    }

    // Finishing waits until the last face, because more normals may be added to any edge before
    // then.
    for (std::size_t j = 0; j < edges.size(); ++j) edges.normal(j) = finished_edge_normal(edges.normal(j));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertex& v = vertices[i];
        v.normal = finished_vertex_normal(v.normal);
        v.on_crease = on_crease[i];
    }
}

} // namespace

template <class Edges, class Faces>
void face_normals_beside::derive(std::vector<vertex>& vertices, const Edges& edges, const Faces& faces,
                                 float crease_angle_degrees)
{
    // The callback below writes by index, so the array needs its full length before the sweep
    // starts.
    face_normals_.resize(faces.size());
    sweep_faces_serial(vertices, edges_beside<Edges>{edges, edge_normals_, edge_creases_}, faces,
                       crease_angle_degrees, on_crease_,
                       [this](std::size_t i, const vector& n) { face_normals_[i] = n; });
}

// The template's body is only in this file, so other files can link against just the type
// combinations instantiated here.
template void face_normals_beside::derive(std::vector<vertex>&, const std::vector<edge>&, const std::vector<face>&,
                                          float);
template void face_normals_beside::derive(std::vector<vertex>&, const uninitialized_vector<display_edge>&,
                                          const uninitialized_vector<display_face>&, float);

// Reads what derive left behind, so derive must have run on the same vertices, edges and faces.
// The indices are used without a range check.
template <class Face>
vector face_normals_beside::corner_normal(const std::vector<vertex>& vertices, const Face& f, std::size_t face_index,
                                          int corner) const
{
    // The vertex's own away from creases.
    const int vi = f.vertex_indices[corner];
    if (!on_crease_[vi]) return vertices[vi].normal;
    // The crease flags and edge normals are passed as lookups by edge index, since here they lie
    // in arrays beside the edges.
    return mesh_normal_steps::crease_corner_normal(
        f, corner, [this](int e) { return static_cast<bool>(edge_creases_[static_cast<std::size_t>(e)]); },
        [this](int e) { return edge_normals_[static_cast<std::size_t>(e)]; }, face_normals_[face_index]);
}

template vector face_normals_beside::corner_normal(const std::vector<vertex>&, const face&, std::size_t, int) const;
template vector face_normals_beside::corner_normal(const std::vector<vertex>&, const display_face&, std::size_t,
                                                   int) const;

namespace mesh_normal_steps {

void calc_normals_serial(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                         float crease_angle_degrees)
{
    std::vector<bool> on_crease;
    // The sweep reads only corners and edge indices from the faces, so writing their normals
    // during it is harmless. The local flags can go afterwards, as the sweep has copied them into
    // the vertices.
    sweep_faces_serial(vertices, edges_in_place{edges}, faces, crease_angle_degrees, on_crease,
                       [&faces](std::size_t i, const vector& n) { faces[i].normal = n; });
}


namespace {

// Lowers `slot` to `part` unless it holds a lower part already.
inline void mesh_normals_claim(std::atomic<int>& slot, int part)
{
    // A failed exchange reloads seen, so the loop ends once the slot holds this part or a lower
    // one. If parts 5 and 2 claim the same slot, it ends at 2 whichever comes first.
    int seen = slot.load(std::memory_order_relaxed);
    while (seen > part && !slot.compare_exchange_weak(seen, part, std::memory_order_relaxed)) {
    }
}

// A face's contribution to an element that an earlier part reached first: added
// after that part's own, in face order.
struct mesh_normals_late_sum {
    // An index into the vertices or the edges, depending on which list holds the note.
    int element;
    int face;
};

} // namespace

void calc_normals_in_chunks(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                            float crease_angle_degrees, int threads, std::size_t faces_per_chunk)
{
    const std::size_t face_count = faces.size();
    // Rounds down, so 40000 faces at 16384 per chunk give 2 chunks. The inner maximum prevents a
    // division by zero, and the outer one keeps at least one chunk.
    const std::size_t chunks = std::max<std::size_t>(1, face_count / std::max<std::size_t>(1, faces_per_chunk));
    if (threads <= 1 || chunks <= 1) {
        calc_normals_serial(vertices, edges, faces, crease_angle_degrees);
        return;
    }
    // Every sum is taken in face order, as the one-thread pass takes it, so the bits
    // are the same. Each vertex and edge belongs to the first chunk (a stretch of
    // faces) that reaches it: that chunk adds its faces' normals straight away, later
    // chunks note theirs, and the notes are added chunk by chunk afterwards. Faces
    // that lie near each other in the list share few elements across chunks, so the
    // notes stay short.
    const std::size_t vertex_count = vertices.size();
    const std::size_t edge_count = edges.size();
    // One more than the highest part number, so it also serves as the mark for an element that no
    // chunk has claimed.
    const int chunk_parts = static_cast<int>(chunks);
    const float crease_cos = crease_cosine(crease_angle_degrees);
    std::unique_ptr<std::atomic<int>[]> vertex_owner(new std::atomic<int>[vertex_count]);
    std::unique_ptr<std::atomic<int>[]> edge_owner(new std::atomic<int>[edge_count]);
    // Whole bytes, unlike the packed flags of the serial sweep, because chunks write neighbouring
    // elements at the same time.
    std::vector<std::uint8_t> faces_seen(edge_count);
    std::vector<std::uint8_t> on_crease(vertex_count);
    // One list per chunk, so that each chunk appends to its own without a lock.
    std::vector<std::vector<mesh_normals_late_sum>> late_vertex(chunks);
    std::vector<std::vector<mesh_normals_late_sum>> late_edge(chunks);
    std::vector<std::vector<int>> creases(chunks);

    // Only the owner writes an element while the chunks run side by side.
    const auto add_to_edge = [&](int j, const vector& n) {
        edge& e = edges[static_cast<std::size_t>(j)];
        std::uint8_t& seen = faces_seen[static_cast<std::size_t>(j)];
        // Same steps as in the serial sweep: test, add, count. The owner's faces come first and
        // the noted ones later, so seen == 1 still means the second face in face order.
        if (seen == 1 && dot_product(n, e.normal) < crease_cos) e.crease = true;
        e.normal += n;
        if (seen < 2) ++seen;
    };
    // The order of the names is the order of the phases. Each builds on finished results of
    // earlier ones, so a phase must be complete before the next begins.
    enum : std::size_t { clear, face_normals, sums, late_sums, finish, mark_creases, corners, phase_count };
    std::vector<std::size_t> chunk_counts(phase_count, chunks);
    chunk_counts[late_sums] = 2;
    // A single chunk, because creased edges from different stretches can share a vertex.
    chunk_counts[mark_creases] = 1;
    run_phases_in_chunks(threads, chunk_counts, [&](std::size_t phase, std::size_t chunk) {
        const int part = static_cast<int>(chunk);
        // A chunk is a stretch of faces in the face phases, but a stretch of vertices and edges by
        // index when clearing and finishing. Those stretches have nothing to do with who owns an
        // element.
        const std::size_t f_begin = parallel_part_begin(face_count, chunk_parts, part);
        const std::size_t f_end = parallel_part_begin(face_count, chunk_parts, part + 1);
        const std::size_t v_begin = parallel_part_begin(vertex_count, chunk_parts, part);
        const std::size_t v_end = parallel_part_begin(vertex_count, chunk_parts, part + 1);
        const std::size_t e_begin = parallel_part_begin(edge_count, chunk_parts, part);
        const std::size_t e_end = parallel_part_begin(edge_count, chunk_parts, part + 1);
        switch (phase) {
        case clear:
            for (std::size_t i = v_begin; i < v_end; ++i) {
                vertices[i].normal = vector();
                vertex_owner[i].store(chunk_parts, std::memory_order_relaxed);
                on_crease[i] = 0;
            }
            for (std::size_t j = e_begin; j < e_end; ++j) {
                edges[j].normal = vector();
                edges[j].crease = false;
                edge_owner[j].store(chunk_parts, std::memory_order_relaxed);
                faces_seen[j] = 0;
            }
            break;
        case face_normals:
            for (std::size_t i = f_begin; i < f_end; ++i) {
                face& f = faces[i];
                const auto& c = f.vertex_indices;
                f.normal = face_normal(vertices[c[0]].pos, vertices[c[1]].pos, vertices[c[2]].pos,
                                       f.angle_count == 4 ? &vertices[c[3]].pos : nullptr);
                for (int k = 0; k < f.angle_count; ++k) {
                    // Ownership is settled only when all chunks have claimed, since a lower part
                    // may still take the slot. That is why no sum is started in this phase.
                    mesh_normals_claim(vertex_owner[c[k]], part);
                    mesh_normals_claim(edge_owner[f.edge_indices[k]], part);
                }
            }
            break;
        case sums: {
            auto& late_v = late_vertex[chunk];
            auto& late_e = late_edge[chunk];
            for (std::size_t i = f_begin; i < f_end; ++i) {
                const face& f = faces[i];
                const vector& n = f.normal;
                for (int k = 0; k < f.angle_count; ++k) {
                    const int vi = f.vertex_indices[k];
                    // Floating-point sums depend on their order. If chunks 0, 1 and 2 hold faces
                    // 10, 20000 and 40000 at one vertex, chunk 0 adds face 10 now and the other
                    // two are noted, then added in that order.
                    if (vertex_owner[vi].load(std::memory_order_relaxed) == part)
                        vertices[vi].normal += n;
                    else
                        late_v.push_back({vi, static_cast<int>(i)});
                    const int j = f.edge_indices[k];
                    if (edge_owner[j].load(std::memory_order_relaxed) == part)
                        add_to_edge(j, n);
                    else
                        late_e.push_back({j, static_cast<int>(i)});
                }
            }
            break;
        }
        case late_sums:
            // Vertices and edges are apart: one chunk each.
            if (chunk == 0) {
                // Lists in chunk order, and notes within each in face order, together give the
                // order of the face list.
                for (const auto& late : late_vertex) {
                    for (const mesh_normals_late_sum& s : late) vertices[s.element].normal += faces[s.face].normal;
                }
            } else {
                for (const auto& late : late_edge) {
                    for (const mesh_normals_late_sum& s : late) add_to_edge(s.element, faces[s.face].normal);
                }
            }
            break;
        case finish:
            for (std::size_t j = e_begin; j < e_end; ++j) {
                edge& e = edges[j];
                e.normal = finished_edge_normal(e.normal);
                // Only noted here: setting the flags of the end vertices now could make two chunks
                // write to the same vertex.
                if (e.crease) creases[chunk].push_back(static_cast<int>(j));
            }
            for (std::size_t i = v_begin; i < v_end; ++i) vertices[i].normal = finished_vertex_normal(vertices[i].normal);
            break;
        case mark_creases:
            for (const auto& chunk_creases : creases) {
                for (const int j : chunk_creases) {
                    const edge& e = edges[static_cast<std::size_t>(j)];
                    on_crease[static_cast<std::size_t>(e.vertex_indices[0])] = 1;
                    on_crease[static_cast<std::size_t>(e.vertex_indices[1])] = 1;
                }
            }
            break;
        case corners:
            // Each vertex is written by one chunk, after all its creased edges have been marked.
            for (std::size_t i = v_begin; i < v_end; ++i) vertices[i].on_crease = on_crease[i] != 0;
            break;
        default: break;
        }
    });
}

} // namespace mesh_normal_steps

void calc_normals(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                  float crease_angle_degrees)
{
    // Below this many faces a thread costs more than it saves; chunks of this size
    // keep every thread busy on a shared machine.
    constexpr std::size_t faces_per_thread = 1u << 15;
    // 100000 faces make 100000 / 16384 = 6 chunks. The thread count and chunk size affect the
    // speed but not the result, because the sums keep face order.
    constexpr std::size_t faces_per_chunk = 1u << 14;
    mesh_normal_steps::calc_normals_in_chunks(vertices, edges, faces, crease_angle_degrees,
                                              parallel_part_count(faces.size(), faces_per_thread), faces_per_chunk);
}

} // namespace pelarn

#undef MESH_NORMALS_SSE
