// The near-vertex weld on bare lists of vertices and faces, step by step, as
// polygon_mesh::merge_near_vertices welds a mesh: so that a mesh still being put
// together (an import) can be welded on any thread before the mesh exists. A mesh
// tells its listeners of every change, and they belong to the document's thread.
//
// The rule both keep: one set of steps, so the lists come out bit for bit as the
// mesh's own weld leaves them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/mesh_records.h"

namespace pelarn {

// The groups of the greedy near-vertex search: per vertex the vertex it welds onto
// (-1 for none), and per group's first vertex the sum and count of its members.
// With `select_only`, only selected vertices weld.
void find_near_vertex_groups(const std::vector<vertex>& vertices, float threshold, bool select_only,
                             std::vector<int>& map, std::vector<vector>& sum, std::vector<int>& members);

// The hash probes that the grid search of find_near_vertex_groups has taken so far,
// on every thread: the work, for tests to bound.
std::size_t near_vertex_grid_probes();

// Moves every welded vertex to its group's mean (`sum` becomes the means).
void move_to_group_means(std::vector<vertex>& vertices, const std::vector<int>& map, std::vector<vector>& sum,
                         const std::vector<int>& members);

// Removes the vertices the map welds onto others (a chain followed to its end),
// renumbers the faces, drops the corners that fold onto an earlier corner of their
// face and the faces left with fewer than three. `new_index` gets each old vertex's
// new number, `hashes` the corner-set hash of each face kept.
void renumber_by_vertex_map(std::vector<vertex>& vertices, std::vector<face>& faces, const std::vector<int>& map,
                            std::vector<int>& new_index, std::vector<std::uint64_t>& hashes);

// Of the faces on one vertex set, the first in face order stays. False, with nothing
// changed, when no two faces share a vertex set.
bool keep_first_face_of_each_vertex_set(std::vector<face>& faces);

// The whole weld of lists without edges and with nothing selected, as
// merge_near_vertices(threshold, false) welds such a mesh; the edges are left to
// the caller.
void weld_near_vertices(std::vector<vertex>& vertices, std::vector<face>& faces, float threshold);

// Whether the groups of find_near_vertex_groups weld any vertex onto another.
bool welds_any(const std::vector<int>& map);

// weld_near_vertices when it welds at least two vertices together; true then.
// Otherwise false, with the lists left exactly as they were: the weld would only
// have written each position back through its one-member mean (a negative zero
// comes back positive) and dropped corners repeated within a face, which no import
// of a mesh without near vertices does.
bool weld_near_vertices_if_any(std::vector<vertex>& vertices, std::vector<face>& faces, float threshold);

} // namespace pelarn
