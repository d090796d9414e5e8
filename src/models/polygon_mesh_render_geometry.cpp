#include "models/polygon_mesh_render_geometry.h"

#include <vector>

#include "materials/material.h"
#include "models/inner_mesh.h"
#include "models/mesh_normals_beside.h"
#include "models/polygon_mesh.h"
#include "rendering/rendering_scene_data.h"

namespace pelarn {

namespace {

// A triangular face gives one triangle, a quad two.
int triangle_count(const std::vector<face>& faces)
{
    int n = 0;
    for (const face& f : faces) n += f.angle_count == 3 ? 1 : 2;
    return n;
}

void add_corner_triangle(const std::vector<vertex>& vertices, const face_normals_beside& normals, const face& f, std::size_t face_index, int c0, int c1,
                         int c2, rendering_scene_data& data)
{
    const int corners[3] = {c0, c1, c2};
    vector positions[3];
    vector corner_normals[3];
    uv uvs[3];
    for (int k = 0; k < 3; ++k) {
        const int c = corners[k];
        positions[k] = vertices[f.vertex_indices[c]].pos;
        corner_normals[k] = normals.corner_normal(vertices, f, face_index, c);
        uvs[k] = f.uv_list[c];
    }
    data.add_triangle(positions, corner_normals, uvs, f.material);
}

} // namespace

void build_polygon_mesh_render_data(const polygon_mesh& mesh, rendering_scene_data& data)
{
    // The display mesh carries mirror, thickness and subdivision; without any aid it
    // is empty and the mesh's own faces are rendered. The faces and edges are only
    // read: their normals for the world positions are kept beside them, so their
    // records are not copied (a mesh of a million quads would hold over 100 MB more
    // while it is handed on, beside all its triangle records).
    const bool display = mesh.inner_mesh().has_elements();
    std::vector<vertex> vertices = display ? mesh.inner_mesh().vertices() : mesh.vertices();
    const std::vector<edge>& edges = display ? mesh.inner_mesh().edges() : mesh.edges();
    const std::vector<face>& faces = display ? mesh.inner_mesh().faces() : mesh.faces();

    const matrix global = mesh.globalization_matrix();
    for (vertex& v : vertices) v.pos = global * v.pos;
    // Normals from the world positions: a scaled mesh still gets unit normals, and the
    // displacement below moves along them.
    face_normals_beside normals;
    normals.derive(vertices, edges, faces, mesh.crease_angle());
    if (polygon_mesh::displace_vertices(vertices, faces, false))
        normals.derive(vertices, edges, faces, mesh.crease_angle());

    data.reserve_triangles(triangle_count(faces));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const face& f = faces[i];
        add_corner_triangle(vertices, normals, f, i, 0, 1, 2, data);
        if (f.angle_count != 3) add_corner_triangle(vertices, normals, f, i, 0, 2, 3, data);
    }
}

} // namespace pelarn

namespace pelarn {

void polygon_mesh::build_render_data(rendering_scene_data& data)
{
    build_polygon_mesh_render_data(*this, data);
}

} // namespace pelarn
