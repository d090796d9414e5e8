// The renumbering step shared by the vertex merges.
#include <gtest/gtest.h>

#include <memory>

#include "core/history.h"
#include "models/mesh_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Encodes the quad's first vertex and the corner number in u, and the corner again in v. With a =
// 2 the u values are 20, 21, 22, 23, so a uv that ends up in the wrong face or slot shows at once.
face vertex_map_uv_quad(int a, int b, int c, int d)
{
    face f(a, b, c, d, nullptr, false);
    for (int k = 0; k < 4; ++k) f.uv_list[k] = uv(static_cast<float>(10 * a + k), static_cast<float>(k));
    return f;
}

TEST_F(mesh_test, a_quad_whose_neighbouring_corners_merge_keeps_each_uv_with_its_corner)
{
    // Corners 1 and 2 of the quad merge: corner 2 disappears with its uv, and
    // corner 3 moves into the third slot together with its own uv.
    face quad = vertex_map_uv_quad(0, 1, 2, 3);
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {quad}));
    // An entry of -1 keeps the vertex; any other value names the vertex it merges into. Vertex 2
    // goes into 1 and vertex 3 closes the gap as number 2, so the corners 0, 1, 2, 3 become 0, 1,
    // 1, 2 and then the triangle 0, 1, 2.
    mesh->apply_vertex_map({-1, -1, 1, -1});
    ASSERT_EQ(mesh->vertex_count(), 3);
    ASSERT_EQ(mesh->face_count(), 1);
    const face& tri = mesh->faces()[0];
    EXPECT_EQ(tri.angle_count, 3);
    EXPECT_EQ((std::array<int, 3>{{tri.vertex_indices[0], tri.vertex_indices[1], tri.vertex_indices[2]}}),
              (std::array<int, 3>{{0, 1, 2}}));
    EXPECT_EQ(tri.uv_list[0].u, quad.uv_list[0].u);
    EXPECT_EQ(tri.uv_list[1].u, quad.uv_list[1].u);
    // The third slot must hold u = 3 from old corner 3. Copying uvs by slot number would leave the
    // 2 of the corner that disappeared.
    EXPECT_EQ(tri.uv_list[2].u, quad.uv_list[3].u);
    EXPECT_EQ(tri.uv_list[2].v, quad.uv_list[3].v);
    EXPECT_EQ(mesh->edge_count(), 3);
}

TEST_F(mesh_test, a_face_after_a_dropped_one_keeps_its_own_corners_uvs_and_selection)
{
    // Vertex 1 merges into 0: the triangle folds to a line and goes; the quad after
    // it moves into its place whole, renumbered.
    face tri(0, 1, 2, nullptr, false);
    // Negative values that the quad never uses: if the kept face picked up data from the dropped
    // one before it, the comparison below would fail.
    for (int k = 0; k < 3; ++k) tri.uv_list[k] = uv(-1.0f, -2.0f);
    face quad = vertex_map_uv_quad(2, 3, 4, 5);
    quad.select = true;
    std::unique_ptr<polygon_mesh> mesh(
        make_mesh({{0, 0, 0}, {0.1f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, {tri, quad}));
    // The triangle becomes 0, 0, 2 with just two different corners and is dropped. Removing vertex
    // 1 lowers each later number by one, so the quad 2, 3, 4, 5 becomes 1, 2, 3, 4.
    mesh->apply_vertex_map({-1, 0, -1, -1, -1, -1});
    ASSERT_EQ(mesh->face_count(), 1);
    const face& kept = mesh->faces()[0];
    ASSERT_EQ(kept.angle_count, 4);
    EXPECT_EQ(kept.vertex_indices, (std::array<int, 4>{{1, 2, 3, 4}}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(kept.uv_list[k].u, quad.uv_list[k].u) << k;
        EXPECT_EQ(kept.uv_list[k].v, quad.uv_list[k].v) << k;
    }
    EXPECT_TRUE(kept.select);
}

TEST_F(mesh_test, merging_renumbers_faces_drops_degenerate_ones_and_keeps_free_edges)
{
    // Two triangles and two free edges; vertex 1 merges into vertex 0.
    std::unique_ptr<polygon_mesh> mesh(make_mesh(
        {{0, 0, 0}, {0.1f, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}},
        {face(0, 1, 2, nullptr, false), face(1, 3, 2, nullptr, false)}, {edge(0, 1), edge(1, 4)}));
    // An entry that names its own vertex, as for vertex 0 here, means the same as -1: the vertex
    // stays. The old vertices 0, 2, 3, 4 become 0, 1, 2, 3, so the second face 1, 3, 2 turns into
    // 0, 2, 1.
    mesh->apply_vertex_map({0, 0, -1, -1, -1});
    ASSERT_EQ(mesh->vertex_count(), 4);
    EXPECT_EQ(mesh->vertices()[1].pos, vector(0, 1, 0));
    ASSERT_EQ(mesh->face_count(), 1);
    EXPECT_EQ(mesh->faces()[0].vertex_indices[0], 0);
    EXPECT_EQ(mesh->faces()[0].vertex_indices[1], 2);
    EXPECT_EQ(mesh->faces()[0].vertex_indices[2], 1);
    // Edge 0-1 shrinks to a single vertex and disappears, while 1-4 survives as 0-3. The merge has
    // to carry such edges over itself, because no face would bring them back.
    std::vector<edge> free_edges;
    mesh->detached_edges(free_edges);
    ASSERT_EQ(free_edges.size(), 1u);
    EXPECT_EQ(free_edges[0].vertex_indices, (std::array<int, 2>{{0, 3}}));
}

TEST_F(mesh_test, duplicate_faces_leave_one_in_sorted_order)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
        {face(1, 4, 2, nullptr, false), face(0, 1, 2, 3, nullptr, false), face(2, 1, 0, 3, nullptr, false),
         face(2, 4, 1, nullptr, false)}));
    // No vertex merges here, yet repeated faces are still removed. Faces count as equal when they
    // stand on the same set of vertices, whatever the starting corner or direction: 1, 4, 2 equals
    // 2, 4, 1.
    mesh->apply_vertex_map(vertex_map(5, -1));
    ASSERT_EQ(mesh->face_count(), 2);
    // The triangle's signature starts with -1 and sorts first.
    EXPECT_EQ(mesh->faces()[0].angle_count, 3);
    // The survivor is the earlier of the two and keeps its own corner order, so it starts with 1
    // and not with 2.
    EXPECT_EQ(mesh->faces()[0].vertex_indices[0], 1);
    EXPECT_EQ(mesh->faces()[1].angle_count, 4);
    EXPECT_EQ(mesh->faces()[1].vertex_indices[0], 0);
}

// Faces that stand on one vertex set only once the map is applied: the first stays.
TEST_F(mesh_test, faces_that_repeat_after_the_merge_leave_the_first)
{
    struct repeat_case {
        const char* name;
        std::vector<face> faces;
        vertex_map map;
        std::vector<std::array<int, 4>> expected;  // corners of the faces left, unused ones -1
    };
    const auto tri = [](int a, int b, int c) { return face(a, b, c, nullptr, false); };
    const auto quad = [](int a, int b, int c, int d) { return face(a, b, c, d, nullptr, false); };
    // In the first two rows vertex 4 becomes 0, so both triangles stand on 0, 1, 2; in the second
    // row the survivor keeps its reversed order 2, 1, 0. In the third row vertex 3 becomes 2 and
    // the quad shrinks to a triangle before it is compared. In the last row 4 becomes 3, which
    // gives different sets, so both remain.
    const repeat_case cases[] = {
        {"a corner moved onto another's vertex", {tri(0, 1, 2), tri(4, 1, 2)}, {-1, -1, -1, -1, 0}, {{{0, 1, 2, -1}}}},
        {"turned over", {tri(2, 1, 4), tri(0, 1, 2)}, {-1, -1, -1, -1, 0}, {{{2, 1, 0, -1}}}},
        {"a quad folds onto a triangle", {tri(0, 1, 2), quad(0, 1, 2, 3)}, {-1, -1, -1, 2, -1},
         {{{0, 1, 2, -1}}}},
        {"no repeat", {tri(0, 1, 2), tri(4, 1, 2)}, {-1, -1, -1, -1, 3}, {{{0, 1, 2, -1}}, {{3, 1, 2, -1}}}},
    };
    for (const repeat_case& c : cases) {
        std::unique_ptr<polygon_mesh> mesh(
            make_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}}, c.faces));
        mesh->apply_vertex_map(c.map);
        std::vector<std::array<int, 4>> left;
        for (const face& f : mesh->faces()) {
            std::array<int, 4> corners{{-1, -1, -1, -1}};
            for (int k = 0; k < f.angle_count; ++k) corners[k] = f.vertex_indices[k];
            left.push_back(corners);
        }
        EXPECT_EQ(left, c.expected) << c.name;
        // One triangle has 3 edges. Two have 3 * 2 - 1 = 5, because the pair that remains shares
        // edge 1-2. A removed face must leave no edges behind.
        EXPECT_EQ(mesh->edge_count(), 3 * static_cast<int>(c.expected.size()) - (c.expected.size() > 1 ? 1 : 0))
            << c.name;
    }
}

TEST_F(mesh_test, a_chain_of_merges_ends_in_the_vertex_that_stays)
{
    // 2 merges into 1, which merges into 0: both end in 0. A two-vertex cycle
    // (3 <-> 4) has no staying target, so both stay.
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {0, 1, 0}},
                                                 {face(2, 3, 5, nullptr, false), face(4, 1, 5, nullptr, false)}));
    // Vertices 0, 3, 4 and 5 stay and become 0, 1, 2, 3. The face 2, 3, 5 turns into 0, 1, 3 and
    // the face 4, 1, 5 into 2, 0, 3. Following just one step of the chain would leave vertex 2
    // pointing at vertex 1, which is gone.
    mesh->apply_vertex_map({0, 0, 1, 4, 3, -1});
    ASSERT_EQ(mesh->vertex_count(), 4);
    ASSERT_EQ(mesh->face_count(), 2);
    EXPECT_EQ(mesh->faces()[0].vertex_indices[0], 0);
    EXPECT_EQ(mesh->faces()[0].vertex_indices[1], 1);
    EXPECT_EQ(mesh->faces()[1].vertex_indices[0], 2);
    EXPECT_EQ(mesh->faces()[1].vertex_indices[1], 0);
}

TEST_F(mesh_test, a_merge_is_one_undo_record)
{
    polygon_mesh* mesh = add_mesh(grid_positions(2), grid_faces(2));
    const std::string before = mesh_dump(*mesh);
    vertex_map map(9, -1);
    map[4] = 0;
    mesh->apply_vertex_map(map);
    // The merge changes vertices, faces and edges together, so one undo has to restore them all;
    // separate records would let the user stop halfway, with faces that name missing vertices.
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(mesh_dump(*mesh), before);
}

TEST_F(mesh_test, a_map_of_the_wrong_size_is_refused)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(grid_positions(1), grid_faces(1)));
    // The map needs one entry per vertex: two entries for four vertices are refused. The mesh
    // isn't being edited afterwards, so a refused call leaves no edit open.
    EXPECT_THROW_MESSAGE(mesh->apply_vertex_map({-1, -1}), std::invalid_argument,
                         "vertex map does not match the vertices");
    EXPECT_FALSE(mesh->is_editing());
}

} // namespace
} // namespace pelarn::test
