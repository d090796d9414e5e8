// One triangle of a render, as the renderer stores it and the ray tracer reads it, and
// the arrays of corner data that the triangles of a render share.
//
// The record holds nothing that a ray query writes: the rendering threads share the
// list read-only, so whatever a thread needs to remember per triangle lives with that
// thread's ray tracer.
//
// A render keeps one record for each of its triangles (two million for a mesh of a
// million quads), so the record holds little: its corners' positions and normals are
// indices into `rendering_vertex_arrays`, where a mesh stores a vertex's position once
// for all the triangles around it, and its normal once wherever its faces agree on it
// bit for bit. The texture coordinates stay in the record: every ray query reads them
// for its nearest hit, and the record, one cache line, is fetched as soon as a hit is
// found. The edges and the face normal are computed when asked for (the ray tracer's
// side test too).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

class rendering_material;

// Corner positions and normals for triangle records: each add returns the index a
// record names. The records point to the arrays, which must therefore not move while
// they are in use; their storage may grow.
class rendering_vertex_arrays {
public:
    rendering_vertex_arrays() = default;
    rendering_vertex_arrays(const rendering_vertex_arrays&) = delete;
    rendering_vertex_arrays& operator=(const rendering_vertex_arrays&) = delete;

    // Each raises std::overflow_error "too many corners for a render" past the
    // 32-bit indices.
    std::uint32_t add_position(const vector& p);
    std::uint32_t add_normal(const vector& n);
    // Room for that many more of each beyond the current counts; the storage grows at
    // least by half of itself whenever it grows, so that many small additions stay
    // linear.
    void reserve(std::size_t positions, std::size_t normals);
    // Empties both arrays and hands back their storage.
    void release();

    const vector& position(std::uint32_t i) const { return positions_[i]; }
    const vector& normal(std::uint32_t i) const { return normals_[i]; }
    std::size_t position_count() const { return positions_.size(); }
    std::size_t normal_count() const { return normals_.size(); }
    // Bytes of storage held.
    std::size_t memory_bytes() const;

private:
    std::vector<vector> positions_;
    std::vector<vector> normals_;
};

// One cache line, on a line of its own.
struct alignas(64) rendering_triangle {
    // Where the indices below point. Never null once the renderer has stored the record.
    const rendering_vertex_arrays* arrays = nullptr;
    // Never null once the renderer has stored the record.
    const rendering_material* material = nullptr;
    // Per corner, in the order handed in: its position and vertex normal in `arrays`,
    // and its texture coordinates.
    std::uint32_t position_indices[3] = {0, 0, 0};
    std::uint32_t normal_indices[3] = {0, 0, 0};
    pelarn::uv uvs[3];

    // The corners p0, p1, p2 in world space. Their winding decides which side is the
    // front: the side the face normal points to.
    const vector& position(int corner) const { return arrays->position(position_indices[corner]); }
    // The vertex normals as handed in (world space, expected unit length).
    const vector& normal(int corner) const { return arrays->normal(normal_indices[corner]); }
    const pelarn::uv& uv(int corner) const { return uvs[corner]; }

    // p1 - p0 and p2 - p0.
    vector edge1() const { return position(1) - position(0); }
    vector edge2() const { return position(2) - position(0); }
    // edge1 x edge2 normalised; zero for a triangle without area.
    vector face_normal() const { return cross_product(edge1(), edge2()).get_normalized(); }

    // The record of three corners with their normals and texture coordinates, the
    // corners and normals added to `arrays` anew (shared with no other record).
    static rendering_triangle make(rendering_vertex_arrays& arrays, const vector (&positions)[3],
                                   const vector (&normals)[3], const pelarn::uv (&uvs)[3],
                                   const rendering_material* material);
};

} // namespace pelarn
