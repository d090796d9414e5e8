// Extrusion of points, lines and faces: the copies, their joins, the selection they
// leave and where each drag step puts them.
#include "core/history.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/tools/extrusion_settings.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Drives the extrusion calls of a mesh through whole edits and compares the counts, indices,
// positions and selection with numbers worked out by hand. An edit runs in a fixed order: select
// elements, begin_extrude to make the copies, move_extrusion once per drag step, then end_extrude.
// One settings object goes through all three calls and carries the target type and the amount to
// move. The last case runs the same order on a mesh whose begin_extrude refuses, where the later
// calls must change nothing.
class polygon_mesh_extrude_test : public mesh_topology_test {
protected:
    static int selected_edges(const polygon_mesh& mesh)
    {
        return static_cast<int>(
            std::count_if(mesh.edges().begin(), mesh.edges().end(), [](const edge& e) { return e.select; }));
    }
    // The mean of the corners that angle_count covers, so an unused fourth index of a triangle is
    // not read. The count is the divisor and must not be zero.
    static vector face_center(const polygon_mesh& mesh, const face& f)
    {
        vector c;
        for (int k = 0; k < f.angle_count; ++k) c += mesh.vertices()[f.vertex_indices[k]].pos;
        return c / static_cast<float>(f.angle_count);
    }
};

TEST_F(polygon_mesh_extrude_test, a_cubes_top_face_goes_out_by_a_vector_and_along_its_normals)
{
    polygon_mesh* cube = add_mesh(cube_positions(), cube_faces());
    const std::string before = mesh_dump(*cube);
    cube->set_face_select(1, true);  // the top face, z = 1
    // The target type stays at its default here, and the test relies on that default meaning
    // faces.
    extrusion_settings editor;
    EXPECT_TRUE(cube->begin_extrude(editor));
    editor.move_type = extrusion_move_type::along_drag;
    editor.move_vector = vector(0, 0, 2);
    cube->move_extrusion(editor);
    // The copies started at z = 1, so a drag of 2 puts them at 3.
    for (int i = 8; i < 12; ++i) EXPECT_EQ(cube->vertices()[i].pos.z, 3.0f) << i;
    // Steps are absolute: the second places the copies from where they started.
    editor.move_type = extrusion_move_type::along_normal;
    editor.move_along_normal = 0.5f;
    cube->move_extrusion(editor);
    cube->end_extrude(editor);

    EXPECT_EQ(cube->vertex_count(), 12);
    // The cube's 12 edges, 4 joining old corners to their copies and 4 around the copied face. The
    // faces are the 6 old ones and 4 side quads.
    EXPECT_EQ(cube->edge_count(), 20);
    ASSERT_EQ(cube->face_count(), 10);
    for (int i = 0; i < 4; ++i) {
        const vector old = cube->vertices()[4 + i].pos;
        EXPECT_EQ(old.z, 1.0f);
        EXPECT_EQ(cube->vertices()[8 + i].pos, vector(old.x, old.y, 1.5f)) << i;
        EXPECT_TRUE(cube->vertices()[8 + i].select);
        EXPECT_FALSE(cube->vertices()[4 + i].select);
    }
    // The selected face keeps slot 1 and moves onto the copies, so no face is left at the old
    // corners.
    EXPECT_EQ(cube->faces()[1].vertex_indices, (std::array<int, 4>{{8, 9, 10, 11}}));
    EXPECT_TRUE(cube->faces()[1].select);
    EXPECT_EQ(selected_edges(*cube), 4);
    // The side quads face outwards from the column's axis.
    for (int fi = 6; fi < 10; ++fi) {
        const face& side = cube->faces()[fi];
        // The axis point is taken at the side's own height, so the vector is level. For the side
        // at y = 0 it is (0.5, 0, 1.25) - (0.5, 0.5, 1.25) = (0, -0.5, 0).
        const vector out = face_center(*cube, side) - vector(0.5f, 0.5f, face_center(*cube, side).z);
        EXPECT_GT(dot_product(side.normal, out), 0.0f) << fi;
    }
    // Both drag steps and the begin and end around them make a single undo step.
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    // The first dump was taken before the face was selected, and undo does not restore selection,
    // so it is cleared before comparing.
    cube->select_all_elements(false, 7);
    EXPECT_EQ(mesh_dump(*cube), before);
}

TEST_F(polygon_mesh_extrude_test, an_open_edge_of_a_quad_grows_a_quad_wound_against_it)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    // The winding expected below holds only if the edge is stored as 0 to 1.
    ASSERT_EQ(mesh->edges()[0].vertex_indices, (std::array<int, 2>{{0, 1}}));
    mesh->set_edge_select(0, true);
    extrusion_settings editor;
    editor.target_type = extrusion_target_type::lines;
    editor.move_along_normal = 1.0f;
    EXPECT_TRUE(mesh->begin_extrude(editor));
    mesh->move_extrusion(editor);
    mesh->end_extrude(editor);
    EXPECT_EQ(mesh->vertex_count(), 6);
    // The 4 old edges, 2 joins and the copied edge.
    EXPECT_EQ(mesh->edge_count(), 7);
    ASSERT_EQ(mesh->face_count(), 2);
    // dup(b), b, a, dup(a): the old quad runs 0 -> 1 along the edge, the new one 1 -> 0.
    EXPECT_EQ(mesh->faces()[1].vertex_indices, (std::array<int, 4>{{5, 1, 0, 4}}));
    // The move type is left at its default, along the normal. The quad lies in the z = 0 plane, so
    // a distance of 1 lifts the copies to z = 1.
    EXPECT_EQ(mesh->vertices()[4].pos, vector(0, 0, 1));
    EXPECT_EQ(mesh->vertices()[5].pos, vector(1, 0, 1));
    EXPECT_TRUE(mesh->vertices()[4].select && mesh->vertices()[5].select);
    EXPECT_EQ(selected_edges(*mesh), 1);
    EXPECT_TRUE(mesh->edges()[6].select);
}

TEST_F(polygon_mesh_extrude_test, a_point_follows_the_drag_in_global_coordinates)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    // With a quarter turn, a drag wrongly applied in local coordinates would show up along global
    // y instead of x.
    mesh->set_transform_matrix(matrix().rotate_xy(90.0f));
    mesh->set_vertex_select(3, true);
    extrusion_settings editor;
    editor.target_type = extrusion_target_type::points;
    editor.move_type = extrusion_move_type::along_drag;
    editor.move_vector = vector(5, 0, 0);
    const vector start = mesh->globalization_matrix() * mesh->vertices()[3].pos;
    mesh->begin_extrude(editor);
    mesh->move_extrusion(editor);
    mesh->end_extrude(editor);
    ASSERT_EQ(mesh->vertex_count(), 5);
    EXPECT_EQ(mesh->edge_count(), 5);
    // A lone point gains one edge to its copy, the fifth after the quad's own four.
    EXPECT_EQ(mesh->edges()[4].vertex_indices, (std::array<int, 2>{{3, 4}}));
    const vector moved = mesh->globalization_matrix() * mesh->vertices()[4].pos;
    // The rotation and its inverse round, hence a tolerance instead of exact equality.
    EXPECT_NEAR(moved.x, start.x + 5, 1e-5);
    EXPECT_NEAR(moved.y, start.y, 1e-5);
    EXPECT_TRUE(mesh->vertices()[4].select);
    EXPECT_FALSE(mesh->vertices()[3].select);
}

TEST_F(polygon_mesh_extrude_test, a_bound_mesh_refuses_and_opens_no_edit)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    bind_to_new_skeleton(mesh);
    mesh->set_face_select(0, true);
    // Drops whatever the setup recorded, so the count at the end speaks for the extrusion calls
    // alone.
    hist().clear();
    const std::string before = mesh_dump(*mesh);
    extrusion_settings editor;
    editor.move_along_normal = 1.0f;
    EXPECT_FALSE(mesh->begin_extrude(editor));
    // Called in spite of the refusal: without an open edit, both calls must leave the mesh and the
    // history alone.
    mesh->move_extrusion(editor);
    mesh->end_extrude(editor);
    EXPECT_FALSE(mesh->is_editing());
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(hist().count(), 0);
    // The three calls together give one message, not one each.
    EXPECT_EQ(messages, std::vector<std::string>{"To extrude the mesh you need to unbind the skin from the skeleton"});
}

} // namespace
} // namespace pelarn::test
