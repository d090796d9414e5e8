// Tells quickly whether any two vertices of a list lie nearer than a distance to
// each other, so that an import of a clean mesh (no two corners welded) can leave
// out the vertex weld, which then would change nothing but costs most of the import.
//
// It puts the vertices into a hash grid whose cells are a few distances wide, so
// that a near pair always lies in one cell or in two neighbouring ones, and searches,
// on several threads, each vertex's own cell and the neighbours it lies within reach
// of. It errs on the safe side only:
// pairs at the distance or a hair beyond it count as near, and so does every list
// whose coordinates are too large for the grid; then the caller welds as usual.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

bool has_near_vertices(const std::vector<vertex>& vertices, float distance);
// The same for bare positions.
bool has_near_points(const std::vector<vector>& points, float distance);

} // namespace pelarn
