// The skin table: joints, sizes, normalisation, bind transforms from the initial
// ones, and its undo record.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "models/skeleton/skeleton_elements.h"
#include "models/skeleton/skeleton_test_fixture.h"
#include "models/skin/skin_table.h"
#include "models/skin/skin_table_memento.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class skin_table_test : public skeleton_test {
protected:
    // Joints with the ids 0 to n - 1 in a free skeleton.
    std::vector<joint*> joints(int n)
    {
        // The ids match the indexes because the skeleton is new for each test. A second call in
        // the same test would go on from n.
        std::vector<vector> points;
        for (int i = 0; i < n; ++i) points.emplace_back(0.0f, 10.0f * i, 0.0f);
        return add_chain(s, points);
    }

    skeleton s;
    skin_table table;
};

TEST_F(skin_table_test, the_first_joint_takes_every_vertex)
{
    std::vector<joint*> j = joints(4);
    table.resize(4);
    // Joint 3 is added first on purpose: the weights go by the order of adding, while the list of
    // ids comes out in ascending order.
    table.add_joint(*j[3]);
    table.add_joint(*j[1]);
    EXPECT_EQ(table.weights(3), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(table.weights(1), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(table.joint_ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(table.initial_transform(3), j[3]->transform());
    // The initial transform is the joint's own, and the bind transform is its total one, with the
    // parents included.
    EXPECT_EQ(table.bind_transform(3), j[3]->total_transform());
    EXPECT_THROW_MESSAGE(table.add_joint(*j[1]), std::invalid_argument, "already added joint");
}

TEST_F(skin_table_test, resizing_pads_with_zeros_and_refuses_a_negative_size)
{
    std::vector<joint*> j = joints(1);
    table.resize(4);
    table.add_joint(*j[0]);
    // Growing keeps the weights there are and gives the new vertices 0, even for the joint that
    // took all the others. Nothing is normalised here.
    table.resize(6);
    EXPECT_EQ(table.weights(0), (std::vector<float>{1, 1, 1, 1, 0, 0}));
    table.resize(2);
    EXPECT_EQ(table.weights(0), (std::vector<float>{1, 1}));
    EXPECT_THROW_MESSAGE(table.resize(-1), std::invalid_argument, "negative size");
    // The refused size leaves the table at the two vertices it had.
    EXPECT_EQ(table.vertex_count(), 2);
}

TEST_F(skin_table_test, normalising_clamps_then_divides_by_the_sum)
{
    std::vector<joint*> j = joints(4);
    table.resize(2);
    for (int i = 1; i <= 3; ++i) table.add_joint(*j[i]);
    // Vertex 0 holds 0.5, 1.5 and -0.2, which clamp to 0.5, 1 and 0. Their sum is 1.5, so the
    // results are 1/3, 2/3 and 0. Dividing before clamping would give other shares.
    table.set_weight(0, 1, 0.5f);
    table.set_weight(0, 2, 1.5f);
    table.set_weight(0, 3, -0.2f);
    // Joint 1 was added first and so holds vertex 1 entirely. Setting this to zero leaves that
    // vertex without any weight, the case where the sum cannot be used as a divisor.
    table.set_weight(1, 1, 0.0f);
    table.normalize_weights();
    EXPECT_FLOAT_EQ(table.weight(0, 1), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(table.weight(0, 2), 2.0f / 3.0f);
    EXPECT_EQ(table.weight(0, 3), 0.0f);
    // All zero: the smallest id takes the vertex.
    EXPECT_EQ(table.weight(1, 1), 1.0f);
    EXPECT_EQ(table.weight(1, 2), 0.0f);
}

TEST_F(skin_table_test, lookups_of_unknown_joints_throw_and_insert_nothing)
{
    std::vector<joint*> j = joints(1);
    table.resize(1);
    table.add_joint(*j[0]);
    EXPECT_THROW_MESSAGE(table.set_weight(0, 5, 1.0f), std::invalid_argument, "unknown joint");
    EXPECT_THROW_MESSAGE(table.set_initial_transform(5, trs_transform()), std::invalid_argument, "unknown joint");
    EXPECT_THROW_MESSAGE(table.weights(5), std::invalid_argument, "unknown joint");
    EXPECT_THROW_MESSAGE(table.bind_transform(5), std::invalid_argument, "unknown joint");
    // A lookup that created an entry for id 5 would show up in this list.
    EXPECT_EQ(table.joint_ids(), (std::vector<int>{0}));
}

TEST_F(skin_table_test, bind_transforms_follow_the_initial_transforms_whatever_the_current_pose)
{
    std::vector<joint*> j = joints(2);
    table.resize(1);
    table.add_joint(*j[0]);
    table.add_joint(*j[1]);
    trs_transform root_initial;
    root_initial.translation = vector(0, 1, 0);
    trs_transform child_initial;
    child_initial.translation = vector(0, 2, 0);
    table.set_initial_transform(0, root_initial);
    table.set_initial_transform(1, child_initial);
    {
        skeleton_elements edit(s);
        trs_transform posed;
        posed.translation = vector(9, 9, 9);
        // The current pose moves far from the initial transforms, so a bind transform taken from
        // the pose by mistake would be easy to tell apart.
        edit.find_joint(0)->set_transform(posed);
    }
    table.update_joints(s);
    // The child's total is the root's initial (0, 1, 0) plus its own (0, 2, 0). The pose at (9, 9,
    // 9) plays no part.
    EXPECT_EQ(table.bind_transform(1), trs_transform(vector(0, 3, 0), quaternion::identity(), vector(1, 1, 1)));
    EXPECT_EQ(table.bind_transform(0), root_initial);
}

TEST_F(skin_table_test, bind_transforms_rebuilt_from_the_pose_at_binding_are_those_binding_took)
{
    // A turned, scaled root: a parent's scale stretches its children's translations but
    // not their scales, so the totals must be composed from the root down, as a joint's
    // total transform is, to come out as they were at binding.
    std::vector<joint*> j = joints(4);
    {
        skeleton_elements edit(s);
        trs_transform root = j[0]->transform();
        // Both rotations in this test have length one, as 0.36 + 0.64 = 1, so they turn without
        // adding any scale.
        root.rotation = quaternion(0.6f, 0.0f, 0.0f, 0.8f);
        root.scale = vector(2.0f, 2.0f, 2.0f);
        j[0]->set_transform(root);
        trs_transform elbow = j[2]->transform();
        elbow.rotation = quaternion(0.8f, 0.6f, 0.0f, 0.0f);
        elbow.scale = vector(0.5f, 3.0f, 1.5f);
        j[2]->set_transform(elbow);
    }
    table.resize(1);
    table.add_joints(s);
    for (const joint* k : s.joints()) EXPECT_EQ(table.bind_transform(k->id()), k->total_transform()) << k->id();
    // This is a copy, so the rebuild below cannot change what it is compared with.
    const std::map<int, trs_transform> at_binding = table.bind_transforms();
    table.update_joints(s);
    EXPECT_EQ(table.bind_transforms(), at_binding);
}

TEST_F(skin_table_test, the_memento_swaps_the_table_and_announces_the_weights)
{
    polygon_mesh* mesh = add_grid_mesh(1);
    std::vector<joint*> j = joints(2);
    // A grid of one quad has four vertices, and the table is sized to match the mesh.
    table.resize(4);
    table.add_joint(*j[0]);
    table.add_joint(*j[1]);
    const skin_table before = table;
    // The memento takes the table as it is now, so it must be made before the change it is to
    // undo.
    skin_table_memento m(table, *mesh);
    table.set_weight(2, 1, 0.75f);
    EXPECT_TRUE(m.changed());
    EXPECT_TRUE(m.weights_changed());
    EXPECT_FALSE(m.transforms_changed());
    const skin_table painted = table;

    event_names events(*mesh);
    m.undo();
    EXPECT_TRUE(table == before);
    m.redo();
    EXPECT_TRUE(table == painted);
    // Undo and redo each announce the weights once, on the mesh and not on the table.
    EXPECT_EQ(events.names(), (std::vector<std::string>{"skin_weights", "skin_weights"}));
    EXPECT_EQ(m.description(), "skin_table change");

    // A new memento starts from the painted table, so the earlier weight change does not count and
    // the transform is the sole difference it sees.
    skin_table_memento transforms_only(table, *mesh);
    table.set_initial_transform(0, trs_transform(vector(1, 0, 0), quaternion::identity(), vector(1, 1, 1)));
    EXPECT_TRUE(transforms_only.transforms_changed());
    EXPECT_FALSE(transforms_only.weights_changed());
}

} // namespace
} // namespace pelarn::test
