#include "models/mesh_subdivision.h"

namespace pelarn {

namespace {

// Sums over the faces and edges at one vertex, all from the positions at entry.
struct vertex_sums {
    int edge_count = 0;
    vector edge_midpoints;
    int corner_count = 0;
    vector face_points;
    int border_edge_count = 0;
    vector border_midpoints;
};

struct edge_sums {
    int face_count = 0;
    vector face_points;
};

// An edge with at most one face is an open border (or a loose edge).
constexpr int border_face_limit = 1;

vector smoothed_position(const vector& p, const vertex_sums& s)
{
    // A vertex no face uses stays; so does one whose edges were lost (no valid edit
    // leaves a face corner without edges, but a division by zero must not spread).
    if (s.corner_count == 0 || s.edge_count == 0) return p;
    const vector r = s.edge_midpoints / static_cast<float>(s.edge_count);
    if (s.corner_count == 1) return (p + r) / 2.0f;
    if (s.corner_count == 2 && s.border_edge_count > 0) {
        return (p + s.border_midpoints / static_cast<float>(s.border_edge_count)) / 2.0f;
    }
    const vector f = s.face_points / static_cast<float>(s.corner_count);
    return (p + r + f) / 3.0f;
}

vertex new_point(const vector& p, bool hidden)
{
    vertex v(p);
    v.visibility = hidden ? visibility::hidden : visibility::shown;
    return v;
}

uv mean(const uv& a, const uv& b) { return (a + b) / 2.0f; }

} // namespace

void subdivide_mesh_elements(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces)
{
    const int nv = static_cast<int>(vertices.size());
    const int ne = static_cast<int>(edges.size());
    const int nf = static_cast<int>(faces.size());

    // One walk over the faces: face points and per-edge and per-vertex face sums.
    std::vector<vector> face_points(nf);
    std::vector<int> first_spoke(nf);
    std::vector<edge_sums> at_edge(ne);
    std::vector<vertex_sums> at_vertex(nv);
    int corner_total = 0;
    for (int f = 0; f < nf; ++f) {
        const face& fc = faces[f];
        vector centre;
        for (int k = 0; k < fc.angle_count; ++k) centre += vertices[fc.vertex_indices[k]].pos;
        centre = centre / static_cast<float>(fc.angle_count);
        face_points[f] = centre;
        first_spoke[f] = 2 * ne + corner_total;
        corner_total += fc.angle_count;
        for (int k = 0; k < fc.angle_count; ++k) {
            edge_sums& es = at_edge[fc.edge_indices[k]];
            ++es.face_count;
            es.face_points += centre;
            vertex_sums& vs = at_vertex[fc.vertex_indices[k]];
            ++vs.corner_count;
            vs.face_points += centre;
        }
    }

    // One walk over the edges: edge points and per-vertex edge sums.
    std::vector<vector> edge_points(ne);
    for (int e = 0; e < ne; ++e) {
        const auto& ends = edges[e].vertex_indices;
        const vector midpoint = (vertices[ends[0]].pos + vertices[ends[1]].pos) / 2.0f;
        const edge_sums& es = at_edge[e];
        const bool border = es.face_count <= border_face_limit;
        edge_points[e] = border ? midpoint
                                : (es.face_points + 2.0f * midpoint) / static_cast<float>(es.face_count + 2);
        for (int v : ends) {
            vertex_sums& vs = at_vertex[v];
            ++vs.edge_count;
            vs.edge_midpoints += midpoint;
            if (border) {
                ++vs.border_edge_count;
                vs.border_midpoints += midpoint;
            }
        }
    }

    // New points: edge points, then face points. Hidden corners hide what they touch.
    vertices.reserve(nv + ne + nf);
    for (int e = 0; e < ne; ++e) {
        const auto& ends = edges[e].vertex_indices;
        const bool hidden = vertices[ends[0]].visibility == visibility::hidden ||
                            vertices[ends[1]].visibility == visibility::hidden;
        vertices.push_back(new_point(edge_points[e], hidden));
    }
    for (int f = 0; f < nf; ++f) {
        const face& fc = faces[f];
        bool hidden = false;
        for (int k = 0; k < fc.angle_count; ++k) {
            hidden = hidden || vertices[fc.vertex_indices[k]].visibility == visibility::hidden;
        }
        vertices.push_back(new_point(face_points[f], hidden));
    }
    for (int i = 0; i < nv; ++i) vertices[i].pos = smoothed_position(vertices[i].pos, at_vertex[i]);

    // Edges: each split at its edge point (the first half keeps the index and the first
    // vertex), then one spoke per face corner.
    edges.reserve(2 * ne + corner_total);
    for (int e = 0; e < ne; ++e) {
        const int second = edges[e].vertex_indices[1];
        edges[e].vertex_indices[1] = nv + e;
        edges.emplace_back(second, nv + e);
    }
    for (int f = 0; f < nf; ++f) {
        const face& fc = faces[f];
        for (int k = 0; k < fc.angle_count; ++k) edges.emplace_back(nv + fc.edge_indices[k], nv + ne + f);
    }

    // Faces, in place from the last to the first: the quads of face f start at index
    // first_spoke[f] - 2 ne, never below f, so no face is overwritten before it is read.
    // Rebuilding into the same array keeps its storage from one rebuild to the next.
    faces.resize(corner_total);
    for (int f = nf - 1; f >= 0; --f) {
        const face fc = faces[f];
        const int n = fc.angle_count;
        uv centre_uv;
        for (int k = 0; k < n; ++k) centre_uv += fc.uv_list[k].uv;
        centre_uv = centre_uv / static_cast<float>(n);
        const int face_point = nv + ne + f;
        const int spoke = first_spoke[f];
        for (int i = 0; i < n; ++i) {
            const int next = i + 1 == n ? 0 : i + 1;
            const int prev = i == 0 ? n - 1 : i - 1;
            const int v = fc.vertex_indices[i];
            const int a = fc.edge_indices[i];
            const int p = fc.edge_indices[prev];
            // Every field is written: the slot may still hold an old face.
            face& q = faces[spoke - 2 * ne + i];
            q.angle_count = 4;
            q.vertex_indices = {{v, nv + a, face_point, nv + p}};
            // The half of each split edge that touches v.
            q.edge_indices = {{edges[a].vertex_indices[0] == v ? a : ne + a, spoke + i, spoke + prev,
                               edges[p].vertex_indices[0] == fc.vertex_indices[prev] ? ne + p : p}};
            q.uv_list = {{fc.uv_list[i], uv_point(mean(fc.uv_list[i].uv, fc.uv_list[next].uv)), uv_point(centre_uv),
                          uv_point(mean(fc.uv_list[prev].uv, fc.uv_list[i].uv))}};
            q.normal = vector();
            q.vertex_normals = {};
            q.material = fc.material;
            q.select = false;
        }
    }
}

} // namespace pelarn
