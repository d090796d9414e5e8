// The normals calc_normals derives, for faces and edges that are only read: the face
// normals, the edges' normals and crease flags, and the corners' normals are kept
// beside them instead of written into them, so that a caller needing a mesh's normals
// for other positions (the renderer's world-space copy) copies the vertices but not
// the edge and face records (the edge normals beside take half of an edge copy).
#pragma once
#include <cstddef>
#include <vector>

#include "models/mesh_records.h"
#include "util/huge_page_allocator.h"

namespace pelarn {

class face_normals_beside {
public:
    // The vertex normals and the vertices' crease marks as calc_normals sets them (in
    // `vertices`); the faces' and edges' normals and the edges' crease flags kept here.
    // Same bits as calc_normals. The edges and faces are a mesh's own records or a
    // display mesh's (std::vector<edge> and <face>, or uninitialized_vector<display_edge>
    // and <display_face>).
    template <class Edges, class Faces>
    void derive(std::vector<vertex>& vertices, const Edges& edges, const Faces& faces, float crease_angle_degrees);

    // What calc_normals writes to faces[face_index].normal and what corner_normal gives,
    // from the arrays `derive` filled last (with the vertices it was given).
    const vector& face_normal(std::size_t face_index) const { return face_normals_[face_index]; }
    template <class Face>
    vector corner_normal(const std::vector<vertex>& vertices, const Face& f, std::size_t face_index,
                         int corner) const;

private:
    // Handed back to the system when dropped: the renderer drops them before it builds
    // its ray-tracing tree, the larger part of its peak.
    std::vector<vector, returned_allocator<vector>> face_normals_;
    std::vector<vector, returned_allocator<vector>> edge_normals_;
    std::vector<bool> edge_creases_;
    std::vector<bool> on_crease_;
};

} // namespace pelarn
