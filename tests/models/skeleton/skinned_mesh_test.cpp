// Meshes bound to skeletons: binding, the deformation against a linear blend
// computed here from the weights and the transforms, the inverse step, undo of
// binding, posing and unbinding, and the reset of the pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "models/polygon_mesh_elements.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skeleton/skeleton_test_fixture.h"
#include "models/skin/rigid_skin_binder.h"
#include "models/skin/smooth_skin_binder.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// --- an independent linear blend, in double precision ---

using mat4 = std::array<std::array<double, 4>, 4>;

// Builds T R S for column vectors: the scaled rotation fills the upper 3 x 3 and the translation
// the last column. The quaternion may have any length except zero, as it is divided by its length
// first.
mat4 trs_matrix(const trs_transform& t)
{
    // The casts come before the products, so the squares are already computed in double and not
    // rounded to float.
    const double n = std::sqrt(double(t.rotation.w) * t.rotation.w + double(t.rotation.x()) * t.rotation.x() +
                               double(t.rotation.y()) * t.rotation.y() + double(t.rotation.z()) * t.rotation.z());
    const double w = t.rotation.w / n, x = t.rotation.x() / n, y = t.rotation.y() / n, z = t.rotation.z() / n;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    const double s[3] = {t.scale.x, t.scale.y, t.scale.z};
    const double tr[3] = {t.translation.x, t.translation.y, t.translation.z};
    mat4 m{};
    for (int i = 0; i < 3; ++i) {
        // Multiplying column j by s[j] applies the scale before the rotation.
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j] * s[j];
        m[i][3] = tr[i];
    }
    m[3][3] = 1;
    return m;
}

// The inverse of T R S: S^-1 R^T (x - t).
mat4 trs_inverse(const trs_transform& t)
{
    const mat4 m = trs_matrix(t);
    const double s[3] = {t.scale.x, t.scale.y, t.scale.z};
    mat4 inv{};
    for (int i = 0; i < 3; ++i) {
        // m[j][i] holds R[j][i] * s[i], so dividing by s[i] squared leaves the transposed rotation
        // over the scale. With a scale of 2 the entry 2r becomes 2r / 4 = r / 2. No scale
        // component may be zero.
        for (int j = 0; j < 3; ++j) inv[i][j] = m[j][i] / (s[i] * s[i]);
        // Uses the row of inv that the inner loop has just filled, so it has to come after that
        // loop.
        inv[i][3] = -(inv[i][0] * m[0][3] + inv[i][1] * m[1][3] + inv[i][2] * m[2][3]);
    }
    inv[3][3] = 1;
    return inv;
}

// Treats p as a point, so the translation counts in full. The bottom row is not read, which is
// right only for matrices ending in 0 0 0 1.
std::array<double, 3> apply_affine(const mat4& m, const std::array<double, 3>& p)
{
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
    return r;
}

// The joint's current total transform, composed here down the chain.
trs_transform composed_total(const joint& j)
{
    // Walking up the parents and inserting at the front puts the root first and j last. The chain
    // holds at least j itself, so chain[0] exists.
    std::vector<const joint*> chain;
    for (const joint* p = &j; p; p = p->parent()) chain.insert(chain.begin(), p);
    trs_transform total = chain[0]->transform();
    // The order matters: each child's transform is multiplied on the right of its parent's total.
    for (std::size_t k = 1; k < chain.size(); ++k) total *= chain[k]->transform();
    return total;
}

// Gives the position that deformation should produce for a vertex whose global position at binding
// was rest. Each joint carries the point from its bind transform to its current one, and the
// results are summed by weight. The sum is not divided by the total weight, so the weights must
// add up to 1.
vector linear_blend(const polygon_mesh& mesh, const skeleton& s, const vector& rest, int vertex_index)
{
    std::array<double, 3> sum{};
    for (const joint* j : s.joints()) {
        const double w = mesh.skin_table().weight(vertex_index, j->id());
        // The inverse of the bind transform expresses the point in the joint's own coordinates at
        // binding. While a joint has not moved since, the next step brings the point straight back
        // to rest.
        const std::array<double, 3> in_bind = apply_affine(trs_inverse(mesh.skin_table().bind_transform(j->id())),
                                                    {rest.x, rest.y, rest.z});
        const std::array<double, 3> posed = apply_affine(trs_matrix(composed_total(*j)), in_bind);
        for (int k = 0; k < 3; ++k) sum[k] += w * posed[k];
    }
    return vector(static_cast<float>(sum[0]), static_cast<float>(sum[1]), static_cast<float>(sum[2]));
}

// The tests bind the grid to the arm, keep the positions as rest, change the pose and compare the
// mesh with linear_blend(). That function shares the weights and bind transforms with the mesh but
// does its own matrix work, so an error in the mesh's deformation is not repeated in the expected
// values.
class skinned_mesh_test : public skeleton_test {
protected:
    // A vertical arm of three joints over a 4 x 4 grid.
    void SetUp() override
    {
        skeleton_test::SetUp();
        arm = add_skeleton("arm");
        add_chain(*arm, {{1, 0, 0}, {1.5f, 2, 0}, {2, 4, 0.5f}});
        mesh = add_grid_mesh(4);
        // Only what a test does itself may count as a history entry.
        hist().clear();
    }

    // The skeleton has to be set first, since bind_skeleton throws without one. The group joins
    // both calls into a single undo step.
    void bind(skin_binder& binder)
    {
        history_grouping_scope group("bind skin");
        mesh->set_bound_skeleton(arm);
        mesh->bind_skeleton(binder);
    }

    // Turns and moves the joints in one recorded edit.
    void pose()
    {
        // The edit object lives to the end of the function, so the changes to three joints form
        // one history entry, and the mesh is expected to be deformed once pose() returns.
        skeleton_elements edit(*arm);
        trs_transform t0 = edit.find_joint(0)->transform();
        t0.translation += vector(0.25f, -0.5f, 0.125f);
        t0.rotation = quaternion::from_rotation(10.0f, vector(1, 0, 0));
        edit.find_joint(0)->set_transform(t0);
        trs_transform t1 = edit.find_joint(1)->transform();
        // The new turn is multiplied onto the rotation the joint already has, whereas joints 0 and
        // 2 have theirs replaced.
        t1.rotation = quaternion::from_rotation(35.0f, vector(0, 0, 1)) * t1.rotation;
        // An uneven scale on a joint that has a child also tests how scale passes down the chain
        // to joint 2.
        t1.scale = vector(1.5f, 1.0f, 0.75f);
        edit.find_joint(1)->set_transform(t1);
        trs_transform t2 = edit.find_joint(2)->transform();
        // The axis (0, 1, 1) has length of about 1.414, so it is brought to length 1 first.
        t2.rotation = quaternion::from_rotation(-50.0f, vector(0, 1, 1).get_normalized());
        edit.find_joint(2)->set_transform(t2);
    }

    // rest must be taken after binding and before pose(), in vertex order. It is compared without
    // any conversion, so this suits only a mesh whose local and global coordinates are the same.
    void expect_linear_blend(const std::vector<vector>& rest)
    {
        for (int i = 0; i < mesh->vertex_count(); ++i) {
            const vector expected = linear_blend(*mesh, *arm, rest[i], i);
            const vector got = mesh->vertices()[i].pos;
            EXPECT_NEAR(got.x, expected.x, 1e-5f) << i;
            EXPECT_NEAR(got.y, expected.y, 1e-5f) << i;
            EXPECT_NEAR(got.z, expected.z, 1e-5f) << i;
        }
    }

    // Returns copies, so a list taken before a pose stays as it was while the mesh changes.
    std::vector<vector> positions() const
    {
        std::vector<vector> list;
        for (const vertex& v : mesh->vertices()) list.push_back(v.pos);
        return list;
    }

    skeleton* arm = nullptr;
    polygon_mesh* mesh = nullptr;
};

// No binder runs here. Setting the skeleton alone must already give a complete table, with the
// full weight on joint 0 and entries for the other joints.
TEST_F(skinned_mesh_test, binding_alone_gives_every_vertex_to_the_first_joint)
{
    mesh->set_bound_skeleton(arm);
    EXPECT_EQ(arm->bound_skins(), (std::vector<skin_model*>{mesh}));
    EXPECT_EQ(mesh->skin_table().joint_ids(), (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < mesh->vertex_count(); ++i) {
        EXPECT_EQ(mesh->skin_table().weight(i, 0), 1.0f);
        EXPECT_EQ(mesh->skin_table().weight(i, 2), 0.0f);
    }
}

TEST_F(skinned_mesh_test, rigid_binding_deforms_as_the_linear_blend)
{
    rigid_skin_binder binder;
    bind(binder);
    const std::vector<vector> rest = positions();
    // Right after binding the joints stand where they were bound: nothing moves.
    arm->deform_skins();
    // Compared exactly, without a tolerance: deforming in an unchanged pose must not let positions
    // drift.
    EXPECT_EQ(positions(), rest);
    for (int i = 0; i < mesh->vertex_count(); ++i) {
        float sum = 0.0f;
        for (int id : mesh->skin_table().joint_ids()) {
            const float w = mesh->skin_table().weight(i, id);
            // Weights of only 0 or 1 that sum to 1 mean that each vertex belongs to exactly one
            // joint.
            EXPECT_TRUE(w == 0.0f || w == 1.0f);
            sum += w;
        }
        EXPECT_EQ(sum, 1.0f);
    }
    pose();
    EXPECT_NE(positions(), rest);
    expect_linear_blend(rest);
}

TEST_F(skinned_mesh_test, smooth_binding_deforms_as_the_linear_blend)
{
    smooth_skin_binder binder;
    // The arm has three joints, so this limit lets a vertex be shared by all of them.
    binder.set_max_joint(3);
    binder.set_falloff_rate(2.0f);
    bind(binder);
    const std::vector<vector> rest = positions();
    int shared = 0;
    for (int i = 0; i < mesh->vertex_count(); ++i) {
        // A weight strictly between 0 and 1 means that the vertex is shared with another joint.
        // Without enough such vertices this test would check little more than the rigid one.
        if (mesh->skin_table().weight(i, 1) > 0.0f && mesh->skin_table().weight(i, 1) < 1.0f) ++shared;
    }
    EXPECT_GT(shared, 10) << "the smooth binder shares vertices";
    pose();
    expect_linear_blend(rest);
}

TEST_F(skinned_mesh_test, a_translated_and_turned_mesh_deforms_in_its_local_coordinates)
{
    matrix place;
    place.rotate(vector(0, 0, 1), 20.0f);
    place.translate(vector(3, -1, 2));
    // The mesh is placed before binding, so the bind has to record the vertices where they really
    // stand in the global system.
    mesh->set_transform_matrix(place);
    smooth_skin_binder binder;
    bind(binder);
    const std::vector<vector> rest = positions();
    pose();
    const matrix g = mesh->globalization_matrix();
    const matrix l = mesh->localization_matrix();
    for (int i = 0; i < mesh->vertex_count(); ++i) {
        // The joints work in global coordinates and the mesh stores local ones. g takes the rest
        // position out to the joints' system and l brings the blended result back; without either,
        // the comparison would mix two systems.
        const vector expected = l * linear_blend(*mesh, *arm, g * rest[i], i);
        const vector got = mesh->vertices()[i].pos;
        EXPECT_NEAR(got.x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(got.y, expected.y, 1e-5f) << i;
        EXPECT_NEAR(got.z, expected.z, 1e-5f) << i;
    }
}

TEST_F(skinned_mesh_test, binding_posing_and_unbinding_are_each_one_step_undone_exactly)
{
    const std::string unbound = vertices_dump(*mesh);
    const std::string rest_joints = joints_dump(*arm);
    smooth_skin_binder binder;
    bind(binder);
    ASSERT_EQ(hist().count(), 1);
    // Tables and dumps are kept at each stage, since every undo and redo below is compared with
    // one of them and without the tolerance used for deformation.
    const skin_table bound_table = mesh->skin_table();
    const std::string bound = vertices_dump(*mesh);

    pose();
    ASSERT_EQ(hist().count(), 2);
    const std::string posed = vertices_dump(*mesh);
    const std::string posed_joints = joints_dump(*arm);
    // Makes sure that the pose really moved vertices, so that telling the two states apart below
    // means something.
    ASSERT_NE(posed, bound);

    // Unbinding must clear both sides: the mesh's table and the skeleton's list of skins.
    mesh->set_bound_skeleton(nullptr);
    ASSERT_EQ(hist().count(), 3);
    EXPECT_TRUE(mesh->skin_table().empty());
    EXPECT_FALSE(arm->is_bound());

    // The entries come back in reverse: first the unbinding, then the pose, then the binding. The
    // mesh must return to the posed shape before it returns to the bound one.
    hist().undo();
    EXPECT_TRUE(mesh->skin_table() == bound_table);
    EXPECT_EQ(arm->bound_skins(), (std::vector<skin_model*>{mesh}));
    EXPECT_EQ(vertices_dump(*mesh), posed);
    hist().undo();
    EXPECT_EQ(joints_dump(*arm), rest_joints);
    EXPECT_EQ(vertices_dump(*mesh), bound);
    hist().undo();
    EXPECT_EQ(vertices_dump(*mesh), unbound);
    EXPECT_TRUE(mesh->skin_table().empty());
    EXPECT_EQ(mesh->bound_skeleton(), nullptr);
    EXPECT_FALSE(arm->is_bound());

    // Redo runs forward through the same three entries and ends unbound again.
    hist().redo();
    EXPECT_TRUE(mesh->skin_table() == bound_table);
    hist().redo();
    EXPECT_EQ(vertices_dump(*mesh), posed);
    EXPECT_EQ(joints_dump(*arm), posed_joints);
    hist().redo();
    EXPECT_EQ(mesh->bound_skeleton(), nullptr);
}

TEST_F(skinned_mesh_test, moving_or_editing_the_deformed_mesh_keeps_it_where_it_was_put)
{
    rigid_skin_binder binder;
    bind(binder);
    pose();
    matrix shift;
    shift.translate(vector(0, 0, 5));
    // The mesh is moved while posed. The stored undeformed positions have to take up the move, or
    // the next deform_skins() would put the vertices back where they were.
    mesh->set_transform_matrix(shift);
    const std::vector<vector> moved = positions();
    arm->deform_skins();
    for (int i = 0; i < mesh->vertex_count(); ++i) {
        EXPECT_NEAR(mesh->vertices()[i].pos.x, moved[i].x, 1e-4f);
        EXPECT_NEAR(mesh->vertices()[i].pos.y, moved[i].y, 1e-4f);
        EXPECT_NEAR(mesh->vertices()[i].pos.z, moved[i].z, 1e-4f);
    }

    {
        // The block ends the edit before the position is read and the skins are deformed again.
        polygon_mesh_elements e(mesh);
        e.vertices()[3].pos += vector(0.5f, 0, 0);
    }
    // Read after the edit has closed, so it is the position the next deformation has to reproduce.
    const vector edited = mesh->vertices()[3].pos;
    arm->deform_skins();
    EXPECT_NEAR((mesh->vertices()[3].pos - edited).length(), 0.0f, 1e-4f);
}

TEST_F(skinned_mesh_test, the_pose_at_binding_comes_back)
{
    rigid_skin_binder binder;
    bind(binder);
    const std::string rest_joints = joints_dump(*arm);
    const std::vector<vector> rest = positions();
    pose();
    // Called on the mesh, this resets the joints to the transforms they were bound with, and the
    // vertices follow them back to rest.
    mesh->update_joint_transforms();
    EXPECT_EQ(joints_dump(*arm), rest_joints);
    for (int i = 0; i < mesh->vertex_count(); ++i) EXPECT_NEAR((mesh->vertices()[i].pos - rest[i]).length(), 0, 1e-5f);
}

TEST_F(skinned_mesh_test, a_change_of_the_vertex_count_unbinds_and_binding_needs_a_skeleton)
{
    // The temporary binder lives until the end of the full expression, long enough for the call.
    // The mesh has no skeleton yet, so the call must throw.
    EXPECT_THROW_MESSAGE(mesh->bind_skeleton(*std::make_unique<rigid_skin_binder>()), std::logic_error,
                         "skeleton not set");
    mesh->set_bound_skeleton(arm);
    {
        polygon_mesh_elements e(mesh);
        // The skin table holds weights by vertex index, so it no longer fits a mesh with 26
        // vertices instead of 25. The binding is dropped on both sides.
        e.vertices().emplace_back(vector(9, 9, 9));
    }
    EXPECT_EQ(mesh->bound_skeleton(), nullptr);
    EXPECT_FALSE(arm->is_bound());
}

TEST_F(skinned_mesh_test, removing_the_skeleton_from_the_document_unbinds_its_meshes)
{
    mesh->set_bound_skeleton(arm);
    root()->remove_child(arm);
    doc().remove_data(arm);
    EXPECT_EQ(mesh->bound_skeleton(), nullptr);
    EXPECT_TRUE(mesh->skin_table().empty());
    // After three undos both sides of the binding must agree again: the mesh's pointer and the
    // skeleton's list.
    hist().undo();
    hist().undo();
    hist().undo();
    EXPECT_EQ(mesh->bound_skeleton(), arm);
    EXPECT_EQ(arm->bound_skins(), (std::vector<skin_model*>{mesh}));
}

TEST_F(skinned_mesh_test, unbinding_all_skins_is_one_step)
{
    mesh->set_bound_skeleton(arm);
    polygon_mesh* second = add_grid_mesh(2);
    second->set_bound_skeleton(arm);
    // Cleared after both bindings, so the count below covers unbind_all_skins() alone.
    hist().clear();
    arm->unbind_all_skins();
    EXPECT_FALSE(arm->is_bound());
    EXPECT_EQ(mesh->bound_skeleton(), nullptr);
    EXPECT_EQ(second->bound_skeleton(), nullptr);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    // The undo returns the list as second, mesh, although mesh was bound first. The comparison
    // depends on that order.
    EXPECT_EQ(arm->bound_skins(), (std::vector<skin_model*>{second, mesh}));
    EXPECT_EQ(mesh->skin_table().joint_ids(), (std::vector<int>{0, 1, 2}));
}

// What a removal from the document reaches: the meshes it unbinds, not every mesh of
// the program. Beside the bound mesh and a second mesh bound to the same skeleton lie
// forty unbound meshes, all alive.
struct removal_reach_case {
    // A key into the map of items built in the test; a name that is not there makes at() throw.
    const char* removed;
    std::size_t meshes_examined;
    bool mesh_bound_after;
    bool second_bound_after;
};

// Takes the arm and the grid from skinned_mesh_test and one row of the table below as its
// parameter.
class removal_reach_test : public skinned_mesh_test, public ::testing::WithParamInterface<removal_reach_case> {};

TEST_P(removal_reach_test, a_removal_reaches_only_the_meshes_it_unbinds)
{
    const removal_reach_case& c = GetParam();
    mesh->set_bound_skeleton(arm);
    polygon_mesh* second = add_grid_mesh(1);
    second->set_bound_skeleton(arm);
    std::vector<polygon_mesh*> others;
    for (int i = 0; i < 40; ++i) others.push_back(add_grid_mesh(1));
    const std::map<std::string, model*> items{
        {"unbound mesh", others[17]}, {"bound mesh", mesh}, {"skeleton", arm}};
    model* removed = items.at(c.removed);

    // The counter is static and keeps running across tests, so only its growth during the removal
    // is compared.
    const std::size_t before = polygon_mesh::removals_examined();
    root()->remove_child(removed);
    doc().remove_data(removed);
    EXPECT_EQ(polygon_mesh::removals_examined() - before, c.meshes_examined);
    EXPECT_EQ(mesh->bound_skeleton() != nullptr, c.mesh_bound_after);
    EXPECT_EQ(second->bound_skeleton() != nullptr, c.second_bound_after);
    // Undoes until undo() returns false, after which both meshes are expected to be bound.
    while (hist().undo()) {
    }
    EXPECT_EQ(mesh->bound_skeleton(), arm);
    EXPECT_EQ(second->bound_skeleton(), arm);
    // Only the number of skins is compared, not their order.
    EXPECT_EQ(arm->bound_skins().size(), 2u);
}

// An unbound mesh costs no examination, a bound one costs its own and leaves the second mesh
// bound, and the skeleton costs one for each of its two meshes.
INSTANTIATE_TEST_SUITE_P(removals, removal_reach_test,
                         ::testing::Values(removal_reach_case{"unbound mesh", 0, true, true},
                                           removal_reach_case{"bound mesh", 1, false, true},
                                           removal_reach_case{"skeleton", 2, false, false}),
                         [](const ::testing::TestParamInfo<removal_reach_case>& info) {
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so "bound mesh" becomes "bound_mesh".
                             std::string name = info.param.removed;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(skinned_mesh_test, unbinding_in_any_order_keeps_the_others_in_binding_order)
{
    std::vector<polygon_mesh*> meshes{mesh};
    for (int i = 0; i < 9; ++i) meshes.push_back(add_grid_mesh(1));
    for (polygon_mesh* m : meshes) m->set_bound_skeleton(arm);
    // From the front, from the back and from the middle, past the point where the
    // list is packed again.
    for (const int gone : {0, 9, 1, 5, 8, 2}) meshes[gone]->set_bound_skeleton(nullptr);
    // Of the ten meshes 0 to 9, six are gone; the rest must keep the order in which they were
    // bound.
    EXPECT_EQ(arm->bound_skins(), (std::vector<skin_model*>{meshes[3], meshes[4], meshes[6], meshes[7]}));
    // A mesh bound again goes to the end of the list, not to its former place: 1 now follows 7.
    meshes[1]->set_bound_skeleton(arm);
    meshes[6]->set_bound_skeleton(nullptr);
    EXPECT_EQ(arm->bound_skins(), (std::vector<skin_model*>{meshes[3], meshes[4], meshes[7], meshes[1]}));
    // Mesh 6 was unbound just above, so removing it a second time must throw rather than pass
    // silently.
    EXPECT_THROW_MESSAGE(arm->remove_bound_skin(meshes[6]), std::invalid_argument,
                         "not a skin model of this skeleton");
    for (const int gone : {3, 4, 7, 1}) meshes[gone]->set_bound_skeleton(nullptr);
    EXPECT_FALSE(arm->is_bound());
    EXPECT_TRUE(arm->bound_skins().empty());
}

TEST_F(skinned_mesh_test, a_vertex_no_joint_carries_keeps_its_undeformed_position)
{
    smooth_skin_binder binder;
    // A limit of 0 joints leaves the vertices without any weight.
    binder.set_max_joint(0);
    bind(binder);
    matrix shift;
    shift.translate(vector(1, 0, 0));
    mesh->set_transform_matrix(shift);
    // With no weights a blend of the joints' matrices is all zeros and cannot be inverted. Moving
    // the mesh must still leave usable undeformed positions, and a NaN here would show a division
    // by that zero.
    for (const vertex& v : mesh->vertices()) EXPECT_FALSE(std::isnan(v.orgpos.x));
}

} // namespace
} // namespace pelarn::test
