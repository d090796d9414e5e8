/*
 * Turns a surface into a closed shell in place, by appending to the three arrays it is given.
 * Vertices and edges are doubled first, so a copy's index is the original's plus a fixed offset.
 * The pass over the faces then makes the back faces and records how each edge is used, and the
 * pass over the edges reads that record to wall up the borders. Positions move last, since
 * everything before works on indices and uvs alone.
 */
#include "models/mesh_thickness.h"

#include "models/mesh_normals.h"

namespace pelarn {

namespace {

constexpr int thickness_no_index = -1;

// How the faces use an edge: their number and, from the last of them in face order,
// the face, the corner whose edge this is, and whether the face runs along the edge
// from its first vertex to its second.
struct thickness_edge_use {
    int face_count = 0;
    int last_face = thickness_no_index;
    int corner = 0;
    bool runs_first_to_second = false;
};

} // namespace

void thicken_mesh_elements(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                           float thickness, float crease_angle_degrees)
{
    calc_normals(vertices, edges, faces, crease_angle_degrees);

    const int nv = static_cast<int>(vertices.size());
    const int ne = static_cast<int>(edges.size());
    const int nf = static_cast<int>(faces.size());

    // Upper bounds: at most one side edge per vertex and one side face per edge. A lone quad (4
    // vertices, 4 edges) fills them exactly, with 8 vertices, 12 edges and 6 faces.
    vertices.reserve(2 * nv);
    edges.reserve(2 * ne + nv);
    faces.reserve(2 * nf + ne);

    for (int i = 0; i < nv; ++i) {
        const vertex copy = vertices[i];
        vertices.push_back(copy);
    }
    for (int j = 0; j < ne; ++j) {
        const auto& ends = edges[j].vertex_indices;
        edges.emplace_back(ends[0] + nv, ends[1] + nv);
    }

    std::vector<thickness_edge_use> uses(ne);
    for (int f = 0; f < nf; ++f) {
        const face& front = faces[f];
        face back;
        back.angle_count = front.angle_count;
        for (int k = 0; k < front.angle_count; ++k) {
            const int e = front.edge_indices[k];
            back.vertex_indices[k] = front.vertex_indices[k] + nv;
            back.edge_indices[k] = e + ne;
            back.set_uv_point(k, front.uv_point_at(k));
            thickness_edge_use& use = uses[e];
            ++use.face_count;
            use.last_face = f;
            use.corner = k;
            use.runs_first_to_second = front.vertex_indices[k] == edges[e].vertex_indices[0];
        }
        back.material = front.material;
        // Turned over only once all corners are set; the corner kept in `uses` refers to the front
        // face's order.
        back.reverse();
        faces.push_back(back);
    }

    // Two border edges that meet at a vertex share its side edge, so it is made once and looked up
    // here.
    std::vector<int> side_edge(nv, thickness_no_index);
    for (int j = 0; j < ne; ++j) {
        const thickness_edge_use& use = uses[j];
        if (use.face_count != 1) continue;
        const int a = edges[j].vertex_indices[0];
        const int b = edges[j].vertex_indices[1];
        for (int v : {a, b}) {
            if (side_edge[v] != thickness_no_index) continue;
            side_edge[v] = static_cast<int>(edges.size());
            edges.emplace_back(v, v + nv);
        }
        const face& border = faces[use.last_face];
        // Wraps at the last corner: in a triangle, corner 2 is followed by 0.
        const int next = (use.corner + 1) % border.angle_count;
        const uv uv_a = border.uv_list[use.runs_first_to_second ? use.corner : next];
        const uv uv_b = border.uv_list[use.runs_first_to_second ? next : use.corner];
        // The side quad runs against the border face along the shared edge, so the
        // shell keeps one orientation all round.
        face side;
        if (use.runs_first_to_second) {
            // With nv = 4, a = 0 and b = 1 this gives 1, 0, 4, 5; sides[k] joins corners k and k +
            // 1.
            const int corners[] = {b, a, a + nv, b + nv};
            const int sides[] = {j, side_edge[a], j + ne, side_edge[b]};
            const uv uvs[] = {uv_b, uv_a, uv_a, uv_b};
            side = face(4, corners, sides, uvs, border.material, false);
        } else {
            const int corners[] = {a, b, b + nv, a + nv};
            const int sides[] = {j, side_edge[b], j + ne, side_edge[a]};
            const uv uvs[] = {uv_a, uv_b, uv_b, uv_a};
            side = face(4, corners, sides, uvs, border.material, false);
        }
        faces.push_back(side);
    }

    const float half = thickness * 0.5f;
    for (int i = 0; i < nv; ++i) {
        const vector offset = vertices[i].normal * half;
        vertices[i].pos += offset;
        vertices[i + nv].pos -= offset;
    }
}

} // namespace pelarn
