/*
 * Captures the model view's message line during a test, binds a mesh to a skeleton of one joint,
 * and builds boxes by stretching the corners of the shared cube.
 */
#include "models/mesh/mesh_topology_fixture.h"

#include "core/document.h"
#include "models/model_view_message.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skeleton/skeleton_elements.h"

namespace pelarn::test {

void mesh_topology_test::SetUp()
{
    mesh_view_test::SetUp();
    set_model_view_message_sink([this](const std::string& text) { messages.push_back(text); });
}

void mesh_topology_test::TearDown()
{
    // The sink holds this fixture's address, so it is taken out before the fixture goes away.
    set_model_view_message_sink({});
    mesh_view_test::TearDown();
}

void mesh_topology_test::bind_to_new_skeleton(polygon_mesh* mesh)
{
    auto* bones = new skeleton();
    doc().add_data(bones);
    root()->add_child(bones);
    {
        skeleton_elements edit(*bones);
        edit.add_root(new joint(*bones, vector()));
    }
    mesh->set_bound_skeleton(bones);
}

std::vector<vector> box_positions(const vector& low, const vector& high)
{
    std::vector<vector> out;
    // The cube's corner order is kept, so faces that index its corners fit the box too.
    for (const vector& p : cube_positions())
        out.emplace_back(p.x > 0 ? high.x : low.x, p.y > 0 ? high.y : low.y, p.z > 0 ? high.z : low.z);
    return out;
}

} // namespace pelarn::test
