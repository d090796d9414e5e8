#include "models/polygon_mesh_render_geometry.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "materials/material.h"
#include "models/inner_mesh.h"
#include "models/mesh_normals_beside.h"
#include "models/polygon_mesh.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn {

namespace {

// A triangular face gives one triangle, a quad two.
template <class Faces>
int triangle_count(const Faces& faces)
{
    int n = 0;
    for (const auto& f : faces) n += f.angle_count == 3 ? 1 : 2;
    return n;
}

// The render's corner arrays as one mesh fills them: each vertex's world position once,
// and its normal once for each run of corners around it that agree on it bit for bit
// (a smooth vertex has one). The records then hold indices: the render keeps one per
// triangle.
class shared_corners {
public:
    shared_corners(const std::vector<vertex>& vertices, rendering_vertex_arrays& arrays)
        : arrays_(arrays), normal_at_(vertices.size(), none)
    {
        arrays.reserve(vertices.size(), vertices.size());
        first_position_ = static_cast<std::uint32_t>(arrays.position_count());
        for (const vertex& v : vertices) arrays.add_position(v.pos);
    }

    std::uint32_t position(int vertex_index) const
    {
        return first_position_ + static_cast<std::uint32_t>(vertex_index);
    }
    std::uint32_t normal(int vertex_index, const vector& n)
    {
        std::uint32_t& at = normal_at_[static_cast<std::size_t>(vertex_index)];
        if (at == none || std::memcmp(&arrays_.normal(at), &n, sizeof n) != 0) at = arrays_.add_normal(n);
        return at;
    }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    rendering_vertex_arrays& arrays_;
    std::uint32_t first_position_ = 0;
    // Per vertex, the normal its last corner used.
    std::vector<std::uint32_t> normal_at_;
};

template <class Records>
void add_corner_triangle(const std::vector<vertex>& vertices, const Records& records,
                         const face_normals_beside& normals, std::size_t face_index, int c0, int c1, int c2,
                         shared_corners& corners, rendering_scene_data& data)
{
    const auto& f = records.faces[face_index];
    const int corner_of[3] = {c0, c1, c2};
    std::uint32_t positions[3];
    std::uint32_t corner_normals[3];
    uv uvs[3];
    for (int k = 0; k < 3; ++k) {
        const int c = corner_of[k];
        const int v = f.vertex_indices[c];
        positions[k] = corners.position(v);
        corner_normals[k] = corners.normal(v, normals.corner_normal(vertices, f, face_index, c));
        uvs[k] = records.corner_uv(face_index, c);
    }
    data.add_indexed_triangle(positions, corner_normals, uvs, f.material);
}

// What displace_vertices reads of each kind of arrays: the faces and their uvs.
const std::vector<face>& displacement_source(const mesh_record_arrays& records) { return records.faces; }
const display_elements& displacement_source(const display_elements& records) { return records; }

template <class Records>
void build_render_data_of(const polygon_mesh& mesh, const Records& records, rendering_scene_data& data)
{
    std::vector<vertex> vertices = records.vertices;
    const auto& edges = records.edges;
    const auto& faces = records.faces;

    const matrix global = mesh.globalization_matrix();
    for (vertex& v : vertices) v.pos = global * v.pos;
    // Normals from the world positions: a scaled mesh still gets unit normals, and the
    // displacement below moves along them.
    face_normals_beside normals;
    normals.derive(vertices, edges, faces, mesh.crease_angle());
    if (polygon_mesh::displace_vertices(vertices, displacement_source(records), false))
        normals.derive(vertices, edges, faces, mesh.crease_angle());

    data.reserve_triangles(triangle_count(faces));
    shared_corners corners(vertices, data.vertex_arrays());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        add_corner_triangle(vertices, records, normals, i, 0, 1, 2, corners, data);
        if (faces[i].angle_count != 3) add_corner_triangle(vertices, records, normals, i, 0, 2, 3, corners, data);
    }
}

} // namespace

void build_polygon_mesh_render_data(const polygon_mesh& mesh, rendering_scene_data& data)
{
    // The display mesh carries mirror, thickness and subdivision; without any aid it
    // is empty and the mesh's own faces are rendered. The faces and edges are only
    // read: their normals for the world positions are kept beside them, so their
    // records are not copied (a mesh of a million quads would hold over 100 MB more
    // while it is handed on, beside all its triangle records).
    if (mesh.inner_mesh().has_elements())
        build_render_data_of(mesh, mesh.inner_mesh().elements(), data);
    else
        build_render_data_of(mesh, mesh_record_arrays{mesh.vertices(), mesh.edges(), mesh.faces()}, data);
}

} // namespace pelarn

namespace pelarn {

void polygon_mesh::build_render_data(rendering_scene_data& data)
{
    build_polygon_mesh_render_data(*this, data);
}

} // namespace pelarn
