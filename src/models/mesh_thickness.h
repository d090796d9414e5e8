// The thickness aid of the display mesh: turns a surface into a closed shell.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Appends a copy of every vertex, edge and face (the faces turned over, so the copy
// faces the other way), closes every open border (an edge of exactly one face) with a
// side quad, and pushes the surface half the thickness out along the vertex normals
// and the copy half the thickness in. A negative thickness swaps the two sides. The
// normals come from calc_normals with `crease_angle_degrees`. New elements follow the
// old ones: vertices, then copies; edges, then copies, then the side edges from each
// border vertex to its copy; faces, then back faces, then side faces.
void thicken_mesh_elements(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces,
                           float thickness, float crease_angle_degrees);

} // namespace pelarn
