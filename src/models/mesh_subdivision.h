// The subdivision aid of the display mesh: passes of a Catmull-Clark-like scheme.
//
// Every face becomes one quad per corner, joining the corner, the midpoints of its two
// edges and the face centre. Face points are the face centres; an edge point blends
// the midpoint with the face points of the edge's faces (a border edge stays at its
// midpoint); an old vertex moves by a rule of its own that keeps open borders in place
// along the border and uses (P + R + F) / 3 at every valence elsewhere. Every edge is
// smoothed alike: there is no crease rule. Indices: old vertices keep theirs, edge
// point of edge e is nv + e, face point of face f is nv + ne + f; edge e keeps its
// first half, edge ne + e is its second half, the spokes from edge points to face
// points follow from 2 ne in face and corner order; the quads of a face follow each
// other in corner order, faces in face order. A hidden corner hides the new points
// that touch it. Old vertices and edges keep their records (an old vertex only moves);
// new ones are fresh records, a new vertex starting (orgpos) where it was made.
//
// Layout: several passes run on compact arrays per level (positions, the corners'
// vertices, edges and uvs, the edges' ends) and only the last level is written out as
// element records, each record once. A face record is 160 bytes while a pass needs a
// few ints and floats per element, so making every level of records would move
// several times the memory the points need. The level arrays stay in the object and
// keep their storage from one rebuild to the next; so does the structure of every
// level (corners and edge ends), made again only when the faces or edges change.
// Every sum is taken in the order a pass over the records takes it, so every position
// is the same bit for bit as after that many single passes; with normals, the records
// are the same as after calc_normals.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

class mesh_subdivision {
public:
    // Runs `passes` passes (none when below 1) over the three arrays. Normals are left
    // as a pass leaves them: old records keep theirs, new ones have none.
    void subdivide(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces, int passes);
    // The same, then every normal and crease flag as calc_normals derives them with
    // `crease_angle_degrees`, in the sweep that writes the records.
    void subdivide_with_normals(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                                int passes, float crease_angle_degrees);

private:
    // One level of the mesh in compact form. The last level holds points only.
    struct level {
        std::vector<vector> positions;
        std::vector<std::uint8_t> hidden;
        std::vector<std::array<int, 2>> ends;
        // Corners of face f: corner_start[f] to corner_start[f + 1].
        std::vector<int> corner_start;
        std::vector<int> corner_vertex;
        std::vector<int> corner_edge;
        std::vector<uv_point> corner_uv;
        std::vector<material*> face_material;

        int vertex_count() const { return static_cast<int>(positions.size()); }
        int edge_count() const { return static_cast<int>(ends.size()); }
        int face_count() const { return static_cast<int>(face_material.size()); }
        int corner_count() const { return static_cast<int>(corner_vertex.size()); }
    };
    // Sums at one vertex or edge over the faces and edges there.
    struct vertex_sums {
        int edge_count;
        vector edge_midpoints;
        int corner_count;
        vector face_points;
        int border_edge_count;
        vector border_midpoints;
    };
    struct edge_sums {
        int face_count;
        vector face_points;
    };

    void run(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces, int passes,
             const float* crease_angle_degrees);
    // Level 0 from the records; true when its faces and edges are those of the last
    // run (only points, uvs, materials or visibility changed).
    bool read_level(const std::vector<vertex>& vertices, const std::vector<edge>& edges,
                    const std::vector<face>& faces);
    // The points of the next level from those of `from`.
    void refine_points(const level& from, level& to);
    // The corners and edge ends of the next level from those of `from`: they depend on
    // the structure of level 0 only, so a rebuild after a move reuses them.
    static void refine_structure(const level& from, level& to);
    // The corners' uvs and the faces' materials of the next level.
    static void refine_attributes(const level& from, level& to);
    // Face normals of the last level and their sums at its vertices and edges.
    void derive_normals(const level& parent, const level& last, float crease_angle_degrees);
    void write_records(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                       int passes, bool with_normals) const;

    std::vector<level> levels_;
    // Levels 1 to this one hold the structure that follows from level 0's.
    int structured_levels_ = 0;
    std::vector<vertex_sums> vertex_sums_;
    std::vector<edge_sums> edge_sums_;
    // Normals of the last level (kept only while they are written out).
    std::vector<vector> face_normals_;
    std::vector<vector> vertex_normals_;
    std::vector<vector> edge_normals_;
    std::vector<std::uint8_t> edge_faces_seen_;
    std::vector<std::uint8_t> edge_crease_;
    std::vector<std::uint8_t> vertex_on_crease_;
};

} // namespace pelarn
