// Tells quickly whether any two vertices of a list lie nearer than a distance to
// each other, so that an import of a clean mesh (no two corners welded) can leave
// out the vertex weld, which then would change nothing but costs most of the import.
//
// It numbers cells one distance wide by their place in the points' bounding box,
// sorts the points by cell (a radix sort of 64-bit keys) and sweeps the cells once
// in order, comparing each cell's points with its own and with those of the 13
// neighbouring cells after it, found by cursors that only move on: a near pair always
// lies in one cell or two neighbouring ones. Where the box holds too many cells for
// the key, a hash grid of cells a few distances wide serves instead, searched on
// several threads. It errs on the safe side only: pairs at the distance or a hair
// beyond it count as near, and so does every list whose coordinates are too large
// for the grid; then the caller welds as usual.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

bool has_near_vertices(const std::vector<vertex>& vertices, float distance);
// The same for bare positions.
bool has_near_points(const std::vector<vector>& points, float distance);

} // namespace pelarn
