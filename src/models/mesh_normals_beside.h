// The normals calc_normals derives, for faces that are only read: the face normals
// and the corners' normals are kept beside the faces instead of written into them, so
// that a caller needing a mesh's normals for other positions (the renderer's
// world-space copy) copies the vertices and edges but not the far larger face records.
#pragma once
#include <cstddef>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

class face_normals_beside {
public:
    // The vertex and edge normals and the crease flags as calc_normals sets them (in
    // the two arrays); the faces' normals kept here. Same bits as calc_normals.
    void derive(std::vector<vertex>& vertices, std::vector<edge>& edges, const std::vector<face>& faces,
                float crease_angle_degrees);

    // What calc_normals writes to faces[face_index].normal and what corner_normal gives,
    // from the arrays `derive` filled last.
    const vector& face_normal(std::size_t face_index) const { return face_normals_[face_index]; }
    vector corner_normal(const std::vector<vertex>& vertices, const std::vector<edge>& edges, const face& f,
                         std::size_t face_index, int corner) const;

private:
    std::vector<vector> face_normals_;
    std::vector<bool> on_crease_;
};

} // namespace pelarn
