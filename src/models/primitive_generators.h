// The seven primitive shapes as vertex and face lists. Only vertices and faces are
// made (no material, unselected, every uv at (0, 0)); the edges are built afterwards
// by polygon_mesh::build_edges. Every face's normal points out of the shape (up for
// the flat ones).
//
// pos is the placement point and size the extents along x, y and z. The division
// counts are numbers of segments: divx around the vertical axis for the round shapes
// (or along x), divy along the height (around the tube for the ring), divz the rings
// of a flat disc or cap (or along z). A shape with a division below 1 is not made:
// nothing is appended. A sphere needs two bands from pole to pole, so divy 1 makes
// the same sphere as divy 2.
//
// Round shapes put point j of divx at the angle j * (2 pi / divx) in single precision,
// on the +z side of the axis first and turning towards +x.
#pragma once
#include <vector>

#include "core/vector.h"
#include "models/mesh_records.h"

namespace pelarn {

// Flat in the plane y = pos.y; (divx + 1)(divz + 1) vertices row by row along x,
// divx * divz quads.
void rectangle_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                    const vector& size, int divx, int divz);
// Centred on pos: the top and bottom grids, then the inner rings of the sides from the
// top down; faces: top, bottom, then the side bands from the top down.
void box_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos, const vector& size,
              int divx, int divy, int divz);
// A disc in the plane y = pos.y: the centre, then divz rings growing outwards; a fan
// of triangles, then quads.
void circle_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                 const vector& size, int divx, int divz);
// An ellipsoid centred on pos: the top pole, divy - 1 rings, the bottom pole.
void sphere_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                 const vector& size, int divx, int divy);
// Centred on pos, axis along y: the top centre, the top cap's rings growing outwards,
// the side rings, the bottom cap's rings shrinking inwards, the bottom centre.
void cylinder_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos,
                   const vector& size, int divx, int divy, int divz);
// A cone standing on the plane y = pos.y with its apex at pos.y + size.y: the apex,
// the slope rings, the base rings shrinking inwards, the base centre.
void corn_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos, const vector& size,
               int divx, int divy, int divz);
// A torus around the vertical axis through pos: ring radii size.x / 2 and size.z / 2,
// tube radius size.y / 2; divx * divy vertices and quads.
void ring_mesh(std::vector<vertex>& vertices, std::vector<face>& faces, const vector& pos, const vector& size,
               int divx, int divy);

} // namespace pelarn
