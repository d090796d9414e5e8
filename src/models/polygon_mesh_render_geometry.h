// The render geometry of a polygon mesh: its display mesh (or, without modelling
// aids, its own faces) as world-space triangles with corner normals, texture
// coordinates and the faces' materials. The mesh is only read; the work happens on
// copies of its vertices and edges, the faces' normals kept beside them.
#pragma once

namespace pelarn {

class polygon_mesh;
class rendering_scene_data;

// Hands the mesh's triangles to `data`: one reservation, then one triangle per
// triangular face and two per quad (split from corner 0 to corner 2), in face order.
// Normals are computed from the world-space positions with the mesh's crease angle,
// after faces with a displacement material have moved their vertices.
void build_polygon_mesh_render_data(const polygon_mesh& mesh, rendering_scene_data& data);

} // namespace pelarn
