// New polygon meshes of the seven primitive shapes (see primitive_generators.h for
// the shapes and their arguments), with their edges built. The mesh is not in the
// document, so making it records no undo step; the caller owns it.
#pragma once
#include <memory>

#include "core/vector.h"

namespace pelarn {

class polygon_mesh;

std::unique_ptr<polygon_mesh> new_rectangle_mesh(const vector& pos, const vector& size, int divx, int divz);
std::unique_ptr<polygon_mesh> new_box_mesh(const vector& pos, const vector& size, int divx, int divy, int divz);
std::unique_ptr<polygon_mesh> new_circle_mesh(const vector& pos, const vector& size, int divx, int divz);
std::unique_ptr<polygon_mesh> new_sphere_mesh(const vector& pos, const vector& size, int divx, int divy);
std::unique_ptr<polygon_mesh> new_cylinder_mesh(const vector& pos, const vector& size, int divx, int divy,
                                                int divz);
std::unique_ptr<polygon_mesh> new_corn_mesh(const vector& pos, const vector& size, int divx, int divy, int divz);
std::unique_ptr<polygon_mesh> new_ring_mesh(const vector& pos, const vector& size, int divx, int divy);

} // namespace pelarn
