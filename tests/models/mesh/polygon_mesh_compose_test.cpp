// Joining meshes and splitting the selection off a mesh, through the model tree's
// compose and divide operations as the commands run them.
#include "core/document.h"
#include "core/history.h"
#include "models/mesh/keep_flagged.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/model_tree_operations.h"
#include "models/point_light.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Builds small quads and grids under the document's root, joins them with compose_models or splits
// them with divide_model, and compares counts, positions and places in the tree. quad_at() goes
// through linked_mesh(), which gives the mesh a parent, so that a test can see a partner leave the
// tree or a new piece join it, and then empties the history. Refused operations are checked by
// their result, the collected messages and the elements that must still be there.
class polygon_mesh_compose_test : public mesh_topology_test {
protected:
    // One unit quad over [x0, x0 + 1] x [0, 1].
    static polygon_mesh* quad_at(float x0)
    {
        std::vector<vector> positions;
        std::vector<face> faces;
        add_quad(positions, faces, x0, 0, x0 + 1, 1, 0);
        return linked_mesh(positions, faces);
    }

    // A mesh in the document, under the root.
    static polygon_mesh* linked_mesh(const std::vector<vector>& positions, const std::vector<face>& faces)
    {
        polygon_mesh* mesh = add_mesh(positions, faces);
        root()->add_child(mesh);
        hist().clear();
        return mesh;
    }
};

TEST_F(polygon_mesh_compose_test, meshes_touching_along_a_border_are_welded_there)
{
    polygon_mesh* left = quad_at(0);
    polygon_mesh* right = quad_at(1.05f);
    hist().clear();
    const std::string before = mesh_dump(*left);
    {
        // The group ends with this block, before the undo below, so a single undo takes back the
        // whole compose.
        history_grouping_scope group("compose selected models");
        ASSERT_TRUE(compose_models({left, right}));
    }
    // The corners at x = 1.05 merge with those at x = 1, which leaves 4 + 4 - 2 = 6 vertices and,
    // with one side shared, 4 + 4 - 1 = 7 edges. Merged corners meet halfway, at x = 1.025.
    EXPECT_EQ(left->vertex_count(), 6);
    const float seam = (1.0f + 1.05f) / 2.0f;
    EXPECT_EQ(left->vertices()[1].pos, vector(seam, 0, 0));
    EXPECT_EQ(left->vertices()[2].pos, vector(seam, 1, 0));
    EXPECT_EQ(left->face_count(), 2);
    EXPECT_EQ(left->edge_count(), 7);
    EXPECT_EQ(right->parent(), nullptr);
    hist().undo();
    EXPECT_EQ(mesh_dump(*left), before);
}

TEST_F(polygon_mesh_compose_test, the_partners_vertices_keep_their_place_in_the_scene)
{
    polygon_mesh* here = quad_at(0);
    polygon_mesh* there = quad_at(0);
    here->set_transform_matrix(matrix().translate(vector(10, 0, 0)));
    there->set_transform_matrix(matrix().translate(vector(0, 20, 0)));
    std::vector<vector> expected;
    // Taken before the compose, so the check does not depend on what is left of the partner
    // afterwards.
    for (const vertex& v : there->vertices()) expected.push_back(there->globalization_matrix() * v.pos);
    ASSERT_TRUE(compose_models({here, there}));
    // The quads lie too far apart to be welded, so the partner's four vertices follow as 4-7. Its
    // corner (0, 0, 0) is at (0, 20, 0) in the scene and must become (-10, 20, 0) in the local
    // space of the first mesh.
    ASSERT_EQ(here->vertex_count(), 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(here->globalization_matrix() * here->vertices()[4 + i].pos, expected[i]) << i;
}

TEST_F(polygon_mesh_compose_test, a_model_of_another_kind_or_a_bound_mesh_stops_the_compose)
{
    polygon_mesh* mesh = quad_at(0);
    polygon_mesh* bound = quad_at(3);
    auto* lamp = new point_light();
    doc().add_data(lamp);
    root()->add_child(lamp);
    bind_to_new_skeleton(bound);
    // Cleared after the set-up, so that the count of 0 below speaks for the refused composes
    // alone.
    hist().clear();
    const std::string before = mesh_dump(*mesh);
    EXPECT_FALSE(compose_models({mesh, lamp}));
    EXPECT_FALSE(compose_models({mesh, bound}));
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(lamp->parent(), root());
    EXPECT_EQ(hist().count(), 0);
    // One message per refused call, with the same text for the lamp as for the bound mesh.
    EXPECT_EQ(messages, std::vector<std::string>(
                            2, "Polygon meshes cannot be composed if some of them are bound to skeletons"));
}

TEST_F(polygon_mesh_compose_test, dividing_a_selected_face_copies_its_corners_and_edges)
{
    polygon_mesh* grid = linked_mesh(grid_positions(2), grid_faces(2));
    grid->set_name("grid");
    grid->set_face_select(3, true);
    hist().clear();
    auto* piece = dynamic_cast<polygon_mesh*>(divide_model(grid));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->name(), "grid");
    EXPECT_NE(piece->id(), grid->id());
    EXPECT_EQ(piece->vertex_count(), 4);
    EXPECT_EQ(piece->edge_count(), 4);
    ASSERT_EQ(piece->face_count(), 1);
    // Corners are copied in index order: the grid's vertices 4, 5, 7, 8 become 0, 1, 2, 3, so the
    // face 4, 5, 8, 7 turns into 0, 1, 3, 2.
    EXPECT_EQ(piece->faces()[0].vertex_indices, (std::array<int, 4>{{0, 1, 3, 2}}));
    EXPECT_EQ(piece->vertices()[3].pos, vector(2, 2, 0));
    // The grid keeps every vertex and edge: the quad's outer border stays as loose edges.
    EXPECT_EQ(grid->vertex_count(), 9);
    EXPECT_EQ(grid->edge_count(), 12);
    EXPECT_EQ(grid->face_count(), 3);
    // The piece becomes the next sibling of the grid, not the last child.
    EXPECT_EQ(grid->parent()->child_index_of(piece), grid->parent()->child_index_of(grid) + 1);
}

TEST_F(polygon_mesh_compose_test, dividing_a_fully_selected_corner_quad_takes_what_only_it_used)
{
    polygon_mesh* grid = linked_mesh(grid_positions(2), grid_faces(2));
    // Dumped before anything is selected, which is why the selection must be cleared again before
    // the comparison at the end.
    const std::string before = mesh_dump(*grid);
    grid->select_element(grid->face_id(0), true);
    for (int v : {0, 1, 3, 4}) grid->set_vertex_select(v, true);
    for (int e = 0; e < 4; ++e) grid->set_edge_select(grid->faces()[0].edge_indices[e], true);
    auto* piece = dynamic_cast<polygon_mesh*>(divide_model(grid));
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->vertex_count(), 4);
    EXPECT_EQ(piece->edge_count(), 4);
    EXPECT_EQ(piece->face_count(), 1);
    // Vertices 1, 3 and 4 are selected too, but the remaining faces use them, so only vertex 0
    // goes (9 - 1), with the two outer edges that met there (12 - 2). The old vertex 1 then moves
    // up to index 0.
    EXPECT_EQ(grid->vertex_count(), 8);
    EXPECT_EQ(grid->edge_count(), 10);
    EXPECT_EQ(grid->face_count(), 3);
    EXPECT_EQ(grid->vertices()[0].pos, vector(1, 0, 0));
    hist().undo();
    // Selection is view state that no undo step keeps.
    grid->select_all_elements(false, 7);
    EXPECT_EQ(mesh_dump(*grid), before);
}

TEST_F(polygon_mesh_compose_test, dividing_with_nothing_selected_gives_an_empty_mesh)
{
    polygon_mesh* grid = linked_mesh(grid_positions(1), grid_faces(1));
    auto* piece = dynamic_cast<polygon_mesh*>(divide_model(grid));
    // An empty selection still gives a mesh. A null result stands for a refused division, as with
    // the bound mesh in the next test.
    ASSERT_NE(piece, nullptr);
    EXPECT_FALSE(piece->has_elements());
    EXPECT_TRUE(piece->is_in_document());
    EXPECT_EQ(grid->face_count(), 1);
}

TEST_F(polygon_mesh_compose_test, a_bound_mesh_is_not_divided)
{
    polygon_mesh* grid = linked_mesh(grid_positions(1), grid_faces(1));
    bind_to_new_skeleton(grid);
    grid->set_face_select(0, true);
    EXPECT_EQ(divide_model(grid), nullptr);
    EXPECT_EQ(grid->face_count(), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"Polygon mesh cannot be divided if it is bound to a skeleton"});
}

TEST(keep_flagged, keeps_the_flagged_elements_in_order_and_checks_the_sizes)
{
    std::vector<vertex> vs{vertex(vector(0, 0, 0)), vertex(vector(1, 0, 0)), vertex(vector(2, 0, 0))};
    // Flags are tested by bit, not for equality: 2 and 3 both contain bit 2 and 1 does not, so
    // elements 0 and 2 stay.
    keep_flagged(vs, {2, 1, 3}, 2);
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[1].pos, vector(2, 0, 0));
    // Maps old indices to new ones: 0 stays 0, 1 is dropped and gets -1, and 2 becomes 1.
    EXPECT_EQ(flagged_index_map({2, 1, 3}, 2), (std::vector<int>{0, -1, 1}));
    // The vector has shrunk to two elements by now, so one flag no longer fits it.
    EXPECT_THROW_MESSAGE(keep_flagged(vs, {1}, 1), std::invalid_argument, "not same size!");
}

} // namespace
} // namespace pelarn::test
