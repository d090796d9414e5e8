// The edges of a list of faces: one edge for each pair of vertices some face's side
// joins, numbered in order of first use (face by face, corner by corner), each with
// its lower vertex index first.
#pragma once
#include <cstddef>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// Appends the edges to `edges` and sets every face's edge indices to them (counted
// from the first edge appended). Faces name vertices below `vertex_count`. The order
// of first use depends on every corner before: the build runs corner by corner.
void build_face_edges(std::vector<face>& faces, std::size_t vertex_count, std::vector<edge>& edges);

} // namespace pelarn
