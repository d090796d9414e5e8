// Moving polygon mesh elements: which vertices a move bracket takes, that every step
// starts from where the vertices stood, and that the bracket is one undo step.
#include "core/history.h"
#include "models/mesh/mesh_view_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/tools/matrix_mover.h"

namespace pelarn::test {
namespace {

// Drives a small polygon mesh through begin_move, move_elements and end_move, then checks the
// result by vertex position, sent events or undo count. A test builds the strip, marks elements as
// selected, fixed or hidden, and runs a bracket, mostly through the move helper. The moved helper
// then turns the mesh into one flag per vertex, so an expectation reads as a row of six booleans.
// Tests that count undo steps clear the shared history after their preparation, since earlier
// edits could otherwise be counted.
class polygon_mesh_move_test : public mesh_view_test {
protected:
    // A 2 x 1 strip of quads: vertices 0-2 along y = 0, 3-5 along y = 1.
    polygon_mesh* strip()
    {
        // The two faces share vertices 1 and 4, so a test can see whether a shared vertex is moved
        // once or twice.
        return add_mesh(grid_positions_2x1(), {face(0, 1, 4, 3, nullptr, false), face(1, 2, 5, 4, nullptr, false)});
    }
    static std::vector<vector> grid_positions_2x1()
    {
        return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    }
    static void move(polygon_mesh& mesh, const vector& offset, bool selected_only = true)
    {
        offset_mover m(offset);
        mesh.begin_move();
        mesh.move_elements(m, selected_only);
        mesh.end_move();
    }
    // Which vertices stand away from their places in the strip.
    static std::vector<bool> moved(const polygon_mesh& mesh)
    {
        std::vector<bool> out;
        const std::vector<vector> start = grid_positions_2x1();
        // The comparison is exact and by index, so this fits only meshes made by strip with their
        // vertex order unchanged.
        for (int i = 0; i < mesh.vertex_count(); ++i) out.push_back(!(mesh.vertices()[i].pos == start[i]));
        return out;
    }
};

TEST_F(polygon_mesh_move_test, a_selected_face_or_edge_moves_all_its_vertices)
{
    polygon_mesh* mesh = strip();
    // Face 1 uses vertices 1, 2, 5 and 4, so 0 and 3 must stay although face 0 shares an edge with
    // it.
    mesh->select_element(mesh->face_id(1), true);
    move(*mesh, vector(0, 0, 5));
    EXPECT_EQ(moved(*mesh), (std::vector<bool>{false, true, true, false, true, true}));

    polygon_mesh* other = strip();
    other->select_element(other->edge_id(0), true); // (0, 1)
    // Plain vertex indices serve as element ids, so 3 is vertex 3. Together with edge (0, 1) this
    // gives 0, 1 and 3.
    other->select_element(3, true);
    move(*other, vector(0, 0, 5));
    EXPECT_EQ(moved(*other), (std::vector<bool>{true, true, false, true, false, false}));
}

TEST_F(polygon_mesh_move_test, fixed_and_hidden_vertices_stay_while_back_ones_move)
{
    polygon_mesh* mesh = strip();
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[1].fix = true;
        e.vertices()[2].visibility = visibility::hidden;
        e.vertices()[5].visibility = visibility::back;
    }
    // The mask 7 joins the bits for vertices (1), edges (2) and faces (4), so the fixed and hidden
    // vertices stay put despite being covered by selected faces.
    mesh->select_all_elements(true, 7);
    history::instance().clear();
    move(*mesh, vector(0, 0, 5));
    EXPECT_EQ(moved(*mesh), (std::vector<bool>{true, false, false, true, true, true}));
    EXPECT_EQ(mesh->vertices()[5].pos, vector(2, 1, 5));
}

TEST_F(polygon_mesh_move_test, unselected_vertices_are_offered_when_not_selected_only)
{
    polygon_mesh* mesh = strip();
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[4].fix = true;
    }
    // Nothing is selected here, so the vertices move purely because of the false argument; the
    // fixed vertex 4 still stays.
    move(*mesh, vector(1, 0, 0), false);
    EXPECT_EQ(moved(*mesh), (std::vector<bool>{true, true, true, true, false, true}));
}

TEST_F(polygon_mesh_move_test, steps_start_from_the_positions_at_begin_move)
{
    polygon_mesh* mesh = strip();
    mesh->select_element(0, true);
    offset_mover ten(vector(10, 0, 0));
    offset_mover twenty(vector(20, 0, 0));
    event_log events(*mesh);
    mesh->begin_move();
    mesh->move_elements(ten, true);
    // The second step replaces the first: x becomes 0 + 20 = 20, where adding to the moved
    // position would give 30.
    mesh->move_elements(twenty, true);
    // Checked before end_move, so the two names come from the two steps and begin_move sends
    // nothing.
    EXPECT_EQ(events.names(), (std::vector<std::string>{"element_position", "element_position"}));
    mesh->end_move();
    EXPECT_EQ(mesh->vertices()[0].pos, vector(20, 0, 0));
}

TEST_F(polygon_mesh_move_test, a_move_bracket_is_one_undo_step)
{
    polygon_mesh* mesh = strip();
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[4].fix = true;
    }
    // Cleared after the fix flag is set but before the selection, so the count of 1 below also
    // shows that selecting adds no undo step.
    history::instance().clear();
    mesh->select_element(mesh->face_id(0), true);
    mesh->select_element(mesh->face_id(1), true);
    const std::string before = mesh_dump(*mesh);
    offset_mover a(vector(0, 0, 1)), b(vector(0, 0, 2)), c(vector(0, 0, 3));
    mesh->begin_move();
    for (offset_mover* m : {&a, &b, &c}) mesh->move_elements(*m, true);
    mesh->end_move();
    const std::string after = mesh_dump(*mesh);
    EXPECT_EQ(history::instance().count(), 1);
    EXPECT_EQ(mesh->vertices()[4].pos, vector(1, 1, 0));
    // The last offset alone counts: z is 3, not 1 + 2 + 3 = 6.
    EXPECT_EQ(mesh->vertices()[0].pos, vector(0, 0, 3));
    history::instance().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
    history::instance().redo();
    EXPECT_EQ(mesh_dump(*mesh), after);
}

TEST_F(polygon_mesh_move_test, a_move_that_ends_where_it_began_records_nothing)
{
    polygon_mesh* mesh = strip();
    mesh->select_all_elements(true, 1);
    history::instance().clear();
    // The full bracket runs on selected vertices, but with a zero offset the end positions equal
    // the start ones.
    move(*mesh, vector(0, 0, 0));
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(polygon_mesh_move_test, a_matrix_mover_moves_in_global_space)
{
    polygon_mesh* mesh = strip();
    matrix scale;
    scale.equally_scale(2.0f);
    mesh->set_transform_matrix(scale);
    mesh->select_element(2, true);
    matrix shift;
    shift.translate(vector(10, 0, 0));
    matrix_mover m(*mesh, shift);
    mesh->begin_move();
    mesh->move_elements(m, true);
    mesh->end_move();
    // Ten global units are five local ones under the doubling matrix.
    EXPECT_NEAR(mesh->vertices()[2].pos.x, 7.0f, 1e-5);
    // The element position is global: vertex 2 starts at 2 * 2 = 4, and the shift of 10 takes it
    // to 14, which is local 7 doubled.
    EXPECT_NEAR(mesh->element_position(2).x, 14.0f, 1e-4);
}

} // namespace
} // namespace pelarn::test
