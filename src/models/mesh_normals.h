// Normals and crease flags of any three element arrays: those of a polygon mesh and
// those of its display mesh alike.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Derives every face, vertex, edge and corner normal and every crease flag from the
// positions and the face corners. The faces' edge indices must be current. An edge
// is a crease when the first two faces at it (in face order) meet at an angle whose
// cosine lies strictly below cos(crease_angle_degrees).
void calc_normals(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                  float crease_angle_degrees);

} // namespace pelarn
