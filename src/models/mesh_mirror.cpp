/*
 * Works out the new vertex and edge indices before it changes the arrays, then appends in that
 * same order. One map takes an old vertex to its image and another does so for edges, with a
 * shared element mapped to itself; mirrored faces and bridges are built by looking up corners and
 * sides in these maps. The passes that append must visit elements in the order of the numbering
 * passes, or the indices would name the wrong elements.
 */
#include "models/mesh_mirror.h"

#include <cmath>

namespace pelarn {

namespace {

constexpr int no_index = -1;

// What the bridges need to know of an edge present before the mirror: how many faces
// use it and, from the first of them, the corner uvs at its ends, the material and the
// direction in which that face runs along it.
struct edge_use {
    int face_count = 0;
    uv first_uv;
    uv second_uv;
    material* face_material = nullptr;
    bool runs_first_to_second = false;
};

std::vector<edge_use> collect_edge_uses(const std::vector<edge>& edges, const std::vector<face>& faces)
{
    std::vector<edge_use> uses(edges.size());
    for (const face& f : faces) {
        for (int k = 0; k < f.angle_count; ++k) {
            edge_use& use = uses[f.edge_indices[k]];
            // Counts every use but keeps the details of the first only; they are read later just
            // for edges with a count of 1, where the first face is the sole one.
            if (use.face_count++ > 0) continue;
            const int next = (k + 1) % f.angle_count;
            // For edge {2, 7} in a face that runs from 7 to 2 this is false, so first_uv comes
            // from the next corner, where vertex 2 sits.
            use.runs_first_to_second = f.vertex_indices[k] == edges[f.edge_indices[k]].vertex_indices[0];
            use.first_uv = f.uv_list[use.runs_first_to_second ? k : next];
            use.second_uv = f.uv_list[use.runs_first_to_second ? next : k];
            use.face_material = f.material;
        }
    }
    return uses;
}

} // namespace

void mirror_mesh_elements(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                          int axis, float position, float tolerance, bool interpolate)
{
    const int nv = static_cast<int>(vertices.size());
    const int ne = static_cast<int>(edges.size());
    const int nf = static_cast<int>(faces.size());

    std::vector<char> on_plane(nv);
    std::vector<int> vertex_map(nv);
    int next_vertex = nv;
    for (int i = 0; i < nv; ++i) {
        on_plane[i] = std::fabs(vertices[i].pos[axis] - position) <= tolerance;
        // With four vertices of which only vertex 1 is on the plane, the map becomes 4, 1, 5, 6.
        vertex_map[i] = on_plane[i] ? i : next_vertex++;
    }
    std::vector<int> edge_map(ne);
    int next_edge = ne;
    for (int j = 0; j < ne; ++j) {
        const auto& ends = edges[j].vertex_indices;
        edge_map[j] = on_plane[ends[0]] && on_plane[ends[1]] ? j : next_edge++;
    }

    // The bridges look only at the faces present before the mirror.
    std::vector<edge_use> uses;
    std::vector<int> bridge_edge;
    int bridge_face_count = 0;
    if (interpolate) {
        uses = collect_edge_uses(edges, faces);
        std::vector<char> on_border(nv);
        for (int j = 0; j < ne; ++j) {
            if (uses[j].face_count != 1) continue;
            const auto& ends = edges[j].vertex_indices;
            // A border edge within the plane is its own image, so it leaves no gap to bridge. Its
            // ends are marked all the same, and the numbering below passes over them.
            if (!on_plane[ends[0]] || !on_plane[ends[1]]) ++bridge_face_count;
            on_border[ends[0]] = on_border[ends[1]] = 1;
        }
        // Bridge edges are numbered in vertex order, behind the mirrored edges.
        bridge_edge.assign(nv, no_index);
        for (int i = 0; i < nv; ++i) {
            // One bridge edge per vertex, not per border edge, so that bridges meeting at a vertex
            // share the side between them.
            if (on_border[i] && !on_plane[i]) bridge_edge[i] = next_edge++;
        }
    }

    vertices.reserve(next_vertex);
    edges.reserve(next_edge);
    faces.reserve(2 * nf + bridge_face_count);

    for (int i = 0; i < nv; ++i) {
        if (on_plane[i]) {
            // Only pos is snapped; orgpos keeps its value.
            vertices[i].pos[axis] = position;
            continue;
        }
        const vertex& original = vertices[i];
        vertex image(original.pos);
        // With the plane at 1, a coordinate of 3 becomes 2 * 1 - 3 = -1.
        image.pos[axis] = 2.0f * position - original.pos[axis];
        image.orgpos = original.orgpos;
        image.orgpos[axis] = 2.0f * position - original.orgpos[axis];
        image.visibility = original.visibility;
        vertices.push_back(image);
    }

    for (int j = 0; j < ne; ++j) {
        if (edge_map[j] == j) continue;
        const auto& ends = edges[j].vertex_indices;
        edges.emplace_back(vertex_map[ends[0]], vertex_map[ends[1]]);
    }

    for (int f = 0; f < nf; ++f) {
        const face& original = faces[f];
        face image;
        image.angle_count = original.angle_count;
        for (int k = 0; k < original.angle_count; ++k) {
            image.vertex_indices[k] = vertex_map[original.vertex_indices[k]];
            image.edge_indices[k] = edge_map[original.edge_indices[k]];
            image.set_uv_point(k, original.uv_point_at(k));
        }
        image.material = original.material;
        // A reflection turns the winding round, so the image is reversed once its corners, sides
        // and uvs are set.
        image.reverse();
        faces.push_back(image);
    }

    if (!interpolate) return;

    for (int i = 0; i < nv; ++i) {
        if (bridge_edge[i] != no_index) edges.emplace_back(i, vertex_map[i]);
    }
    for (int j = 0; j < ne; ++j) {
        const edge_use& use = uses[j];
        if (use.face_count != 1) continue;
        const int a = edges[j].vertex_indices[0];
        const int b = edges[j].vertex_indices[1];
        face bridge;
        if (on_plane[a] && on_plane[b]) {
            continue;
        } else if (on_plane[a]) {
            // Side k joins corner k to the next corner, and the last side returns to the first.
            // Here a is its own image, so the way back from b's image to a is the mirrored edge.
            const int corners[] = {a, b, vertex_map[b]};
            const int sides[] = {j, bridge_edge[b], edge_map[j]};
            const uv uvs[] = {use.first_uv, use.second_uv, use.second_uv};
            bridge = face(3, corners, sides, uvs, use.face_material, false);
        } else if (on_plane[b]) {
            const int corners[] = {a, b, vertex_map[a]};
            const int sides[] = {j, edge_map[j], bridge_edge[a]};
            const uv uvs[] = {use.first_uv, use.second_uv, use.first_uv};
            bridge = face(3, corners, sides, uvs, use.face_material, false);
        } else {
            const int corners[] = {a, b, vertex_map[b], vertex_map[a]};
            const int sides[] = {j, bridge_edge[b], edge_map[j], bridge_edge[a]};
            // The mirrored corners repeat the uvs of their originals, so the texture coordinates
            // stay constant from the border to its image.
            const uv uvs[] = {use.first_uv, use.second_uv, use.second_uv, use.first_uv};
            bridge = face(4, corners, sides, uvs, use.face_material, false);
        }
        // Run against the face at the border along the shared edge, so the surface
        // keeps one orientation across the seam.
        if (use.runs_first_to_second) bridge.reverse();
        faces.push_back(bridge);
    }
}

} // namespace pelarn
