// Building geometry point by point: vertex chains, closing loops of three and four
// edges into faces that face the viewer, and splitting a quad along a diagonal. The
// axis view looks along -z, so a face made here faces +z.
#include "core/document.h"
#include "core/history.h"
#include "models/mesh/mesh_topology_fixture.h"

namespace pelarn::test {
namespace {

class polygon_mesh_add_vertex_test : public mesh_topology_test {
protected:
    void SetUp() override
    {
        mesh_topology_test::SetUp();
        view = axis_view();
    }
    // Made after the base has reset the shared settings, since a later reset would undo the scale
    // that axis_view sets.
    std::unique_ptr<model_view> view;
};

// The first vertex has nothing to link to, so three vertices give two edges, and only the link
// back to vertex 0 closes the loop. The view decides which way the new face turns, whatever the
// drawing order.
TEST_F(polygon_mesh_add_vertex_test, a_chain_of_three_closes_into_a_triangle_facing_the_view)
{
    polygon_mesh* mesh = add_mesh({}, {});
    // Clockwise as seen from +z: the face must still come out facing +z.
    for (const vector& p : {vector(0, 0, 0), vector(0, 1, 0), vector(1, 0, 0)})
        EXPECT_TRUE(mesh->add_vertex(p, *view, true, true));
    EXPECT_EQ(mesh->vertex_count(), 3);
    ASSERT_EQ(mesh->edge_count(), 2);
    EXPECT_TRUE(mesh->edges()[0].select && mesh->edges()[1].select);
    EXPECT_EQ(mesh->face_count(), 0);
    EXPECT_EQ(mesh->last_vertex(), 2);
    EXPECT_TRUE(mesh->link_vertex(0, *view, true, true));
    EXPECT_EQ(mesh->edge_count(), 3);
    ASSERT_EQ(mesh->face_count(), 1);
    const face& f = mesh->faces()[0];
    EXPECT_GT(f.normal.z, 0.0f);
    EXPECT_EQ(f.material, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.uv_list[k], uv(0, 0));
    // Three added vertices and the closing link make one history step each; the edge and the face
    // of that link share its step.
    EXPECT_EQ(hist().count(), 4);
}

// The closing link has to find a loop of four edges here. The vertices are given
// counter-clockwise, the reverse of the triangle test, and the face must again face +z.
TEST_F(polygon_mesh_add_vertex_test, a_chain_of_four_closes_into_a_quad)
{
    polygon_mesh* mesh = add_mesh({}, {});
    for (const vector& p : {vector(0, 0, 0), vector(2, 0, 0), vector(2, 2, 0), vector(0, 2, 0)})
        mesh->add_vertex(p, *view, true, true);
    mesh->link_vertex(0, *view, true, true);
    EXPECT_EQ(mesh->edge_count(), 4);
    ASSERT_EQ(mesh->face_count(), 1);
    EXPECT_EQ(mesh->faces()[0].angle_count, 4);
    EXPECT_GT(mesh->faces()[0].normal.z, 0.0f);
    // Every edge of the quad is one of the chain's.
    for (int k = 0; k < 4; ++k) {
        // Edge k joins corner k to the next one, and the remainder takes corner 3 back to corner
        // 0. An edge may store its ends in either order, so both are accepted.
        const edge& e = mesh->edges()[mesh->faces()[0].edge_indices[k]];
        const int a = mesh->faces()[0].vertex_indices[k];
        const int b = mesh->faces()[0].vertex_indices[(k + 1) % 4];
        EXPECT_TRUE((e.vertex_indices[0] == a && e.vertex_indices[1] == b) ||
                    (e.vertex_indices[0] == b && e.vertex_indices[1] == a))
            << k;
    }
}

TEST_F(polygon_mesh_add_vertex_test, a_square_already_carrying_a_triangle_gets_no_quad)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face(0, 1, 2, nullptr, false)},
                                  {edge(2, 3)});
    // The first link only makes vertex 3 the end of the chain. The second draws the edge from 3 to
    // 0, the fifth beside the triangle's three and the given edge 2-3.
    mesh->link_vertex(3, *view, true, true);
    mesh->link_vertex(0, *view, true, true);
    // The new edge 0-3 closes the triangle (0, 3, 2) beside the old one; the square
    // (0, 3, 2, 1) holds the old triangle's corners and is not made.
    EXPECT_EQ(mesh->edge_count(), 5);
    ASSERT_EQ(mesh->face_count(), 2);
    EXPECT_EQ(mesh->faces()[1].angle_count, 3);
}

TEST_F(polygon_mesh_add_vertex_test, linking_opposite_corners_of_a_quad_splits_it)
{
    auto* paint = new plain_test_material();
    doc().add_data(paint);
    std::vector<face> faces = grid_faces(1);
    faces[0].material = paint;
    // A different u at each corner, 0, 0.25, 0.5 and 0.75, shows which old corner a new one took
    // its uv from.
    for (int k = 0; k < 4; ++k) faces[0].uv_list[k] = uv(0.25f * k, 1);
    polygon_mesh* mesh = add_mesh(grid_positions(1), faces);
    // Corners 1 and 3 of the quad (0, 1, 3, 2) are vertices 1 and 2.
    mesh->link_vertex(2, *view, true, true);
    // The two vertices share no edge but are corners of one quad, so the link becomes its
    // diagonal: four edges grow to five, the old face shrinks to a triangle and a second is
    // appended.
    mesh->link_vertex(1, *view, true, true);
    ASSERT_EQ(mesh->face_count(), 2);
    EXPECT_EQ(mesh->edge_count(), 5);
    const face& kept = mesh->faces()[0];
    const face& split = mesh->faces()[1];
    EXPECT_EQ(kept.angle_count, 3);
    EXPECT_EQ((std::array<int, 3>{{kept.vertex_indices[0], kept.vertex_indices[1], kept.vertex_indices[2]}}),
              (std::array<int, 3>{{1, 3, 2}}));
    EXPECT_EQ((std::array<int, 3>{{split.vertex_indices[0], split.vertex_indices[1], split.vertex_indices[2]}}),
              (std::array<int, 3>{{1, 2, 0}}));
    // The kept half begins at vertex 1, the quad's corner 1, and the other half ends at vertex 0,
    // its corner 0. The uvs must follow the vertices, not the corner numbers.
    EXPECT_EQ(kept.uv_list[0], uv(0.25f, 1));
    EXPECT_EQ(split.uv_list[2], uv(0, 1));
    EXPECT_EQ(split.material, paint);
    EXPECT_TRUE(split.select);
    EXPECT_FALSE(kept.select);
}

// The new vertex (5, 5, 0) starts the chain without an edge. (1, 1, 0) is already vertex 3, so the
// second call adds no vertex, only the edge between them, the fifth.
TEST_F(polygon_mesh_add_vertex_test, adding_at_an_existing_position_links_to_that_vertex)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    mesh->add_vertex(vector(5, 5, 0), *view, true, false);
    mesh->add_vertex(vector(1, 1, 0), *view, true, false);
    EXPECT_EQ(mesh->vertex_count(), 5);
    EXPECT_EQ(mesh->last_vertex(), 3);
    EXPECT_EQ(mesh->edge_count(), 5);
}

// The chain's end is not part of the recorded state: it moves with the links while the dump and
// the history stay the same.
TEST_F(polygon_mesh_add_vertex_test, links_that_make_nothing_record_nothing)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    const std::string before = mesh_dump(*mesh);
    mesh->link_vertex(0, *view, true, true);
    mesh->link_vertex(0, *view, true, true);  // itself
    mesh->link_vertex(1, *view, true, true);  // already joined
    mesh->link_vertex(2, *view, false, true);  // edges off: only the chain moves
    EXPECT_EQ(mesh->last_vertex(), 2);
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(hist().count(), 0);
    // The id of a face is no vertex, so the link is refused and the chain ends, with -1 for no
    // last vertex.
    EXPECT_FALSE(mesh->link_vertex(mesh->face_id(0), *view, true, true));
    EXPECT_EQ(mesh->last_vertex(), -1);
}

TEST_F(polygon_mesh_add_vertex_test, a_bound_mesh_refuses_with_a_message)
{
    polygon_mesh* mesh = add_mesh(grid_positions(1), grid_faces(1));
    bind_to_new_skeleton(mesh);
    // Removes what the binding may have recorded, so the count shows the refused calls alone.
    hist().clear();
    EXPECT_FALSE(mesh->add_vertex(vector(3, 3, 0), *view, true, true));
    EXPECT_FALSE(mesh->link_vertex(0, *view, true, true));
    EXPECT_EQ(mesh->vertex_count(), 4);
    EXPECT_EQ(hist().count(), 0);
    // Adding and linking are both refused with the same text, once per call.
    EXPECT_EQ(messages, std::vector<std::string>(2, "To add a vertex you need to unbind the skin from the skeleton"));
}

} // namespace
} // namespace pelarn::test
