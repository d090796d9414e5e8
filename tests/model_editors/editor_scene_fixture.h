// Scenes for the brush, joint, inverse kinematics and UV mapping editors: a square
// grid mesh with nothing fixed, a skeleton made of one chain of joints, and the
// binding of a mesh to a skeleton, all in the document below the root with the
// history cleared afterwards.
#pragma once
#include <vector>

#include "core/trs_transform.h"
#include "core/vector.h"

namespace pelarn {
class model;
class polygon_mesh;
class skeleton;
} // namespace pelarn

namespace pelarn::test {

// (n + 1) x (n + 1) vertices in the plane z = 0, `spacing` apart, centred on the
// origin: vertex i at (spacing (i % (n + 1)) - h, spacing (i / (n + 1)) - h, 0) with
// h = n spacing / 2, and n x n quads facing +z. Nothing is selected or fixed. It
// goes below `parent`, the root when null.
polygon_mesh* add_square_grid(int n, float spacing, model* parent = nullptr);

// A skeleton whose joints form one chain through the points, each the child of the
// one before.
skeleton* add_joint_chain(const std::vector<vector>& points);

// Every joint's local transform in list order, for bit-for-bit comparisons.
std::vector<trs_transform> joint_transforms(const skeleton& s);
bool same_transform_bits(const std::vector<trs_transform>& a, const std::vector<trs_transform>& b);

// The index of the grid vertex at (x, y) of add_square_grid (n, spacing).
int grid_index(int n, float spacing, float x, float y);

} // namespace pelarn::test
