// The base of the topology operation tests: the mesh view test with the model view's
// message line captured, and a way to bind a mesh to a skeleton of one joint.
#pragma once
#include <string>
#include <vector>

#include "models/mesh/mesh_view_fixture.h"

namespace pelarn::test {

class mesh_topology_test : public mesh_view_test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a skeleton with one joint to the document and binds the mesh to it.
    static void bind_to_new_skeleton(polygon_mesh* mesh);

    // Texts shown in the model view's message line since the test began.
    std::vector<std::string> messages;
};

// The positions of a box over [x0, x1] x [y0, y1] x [z0, z1] in cube_positions order.
std::vector<vector> box_positions(const vector& low, const vector& high);

} // namespace pelarn::test
