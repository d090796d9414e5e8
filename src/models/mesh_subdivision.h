// The subdivision aid of the display mesh: one pass of a Catmull-Clark-like scheme.
#pragma once
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Every face becomes one quad per corner, joining the corner, the midpoints of its two
// edges and the face centre. Face points are the face centres; an edge point blends
// the midpoint with the face points of the edge's faces (a border edge stays at its
// midpoint); an old vertex moves by a rule of its own that keeps open borders in place
// along the border and uses (P + R + F) / 3 at every valence elsewhere. Every edge is
// smoothed alike: there is no crease rule. Indices: old vertices keep theirs, edge
// point of edge e is nv + e, face point of face f is nv + ne + f; edge e keeps its
// first half, edge ne + e is its second half, the spokes from edge points to face
// points follow from 2 ne in face and corner order.
void subdivide_mesh_elements(std::vector<vertex>& vertices, std::vector<edge>& edges, std::vector<face>& faces);

} // namespace pelarn
