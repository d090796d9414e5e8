// One subdivision pass of the display mesh: the point rules, the index layout of the
// new elements, texture coordinates and visibility.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/value_test_helpers.h"
#include "models/inner_mesh.h"
#include "models/mesh_structure_checks.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"

namespace pelarn::test {
namespace {

class display_mesh_subdivision_test : public mesh_test {
protected:
    static inner_mesh& subdivided(const polygon_mesh& mesh, inner_mesh& display)
    {
        display.copy_from(&mesh);
        display.subdivide();
        return display;
    }

    static int edge_between(const polygon_mesh& mesh, int a, int b)
    {
        for (int j = 0; j < mesh.edge_count(); ++j) {
            const auto& ends = mesh.edges()[j].vertex_indices;
            if ((ends[0] == a && ends[1] == b) || (ends[0] == b && ends[1] == a)) return j;
        }
        ADD_FAILURE() << "no edge " << a << "-" << b;
        return 0;
    }

    // A 4 x 4 quad in the plane y = 0 with uvs (0,0) (0,1) (1,1) (1,0) at its corners.
    static polygon_mesh* textured_quad(material* m)
    {
        face f(0, 1, 2, 3, m, false);
        const uv uvs[] = {uv(0, 0), uv(0, 1), uv(1, 1), uv(1, 0)};
        for (int k = 0; k < 4; ++k) f.uv_list[k] = uvs[k];
        return make_mesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}}, {f});
    }
};

TEST_F(display_mesh_subdivision_test, cube_corners_edges_and_faces_move_by_the_closed_surface_rules)
{
    std::unique_ptr<polygon_mesh> mesh(make_mesh(cube_positions(), cube_faces()));
    inner_mesh display;
    const auto& v = subdivided(*mesh, display).vertices();
    ASSERT_EQ(v.size(), 26u);

    // Corner (3 faces, 3 edges): (P + R + F) / 3, which for the unit cube is 1/6 in from
    // each face.
    auto inset = [](float c, float near_side) { return c == 0.0f ? near_side : 1.0f - near_side; };
    for (int i = 0; i < 8; ++i) {
        const vector& p = mesh->vertices()[i].pos;
        EXPECT_VECTOR_NEAR(v[i].pos, vector(inset(p.x, 1.0f / 6), inset(p.y, 1.0f / 6), inset(p.z, 1.0f / 6)))
            << "corner " << i;
    }
    // Edge point (2 faces): (both face points + 2 M) / 4: the midpoint along the edge,
    // 1/8 in across it.
    for (int e = 0; e < 12; ++e) {
        const vector& a = mesh->vertices()[mesh->edges()[e].vertex_indices[0]].pos;
        const vector& b = mesh->vertices()[mesh->edges()[e].vertex_indices[1]].pos;
        vector expected;
        for (int axis = 0; axis < 3; ++axis) expected[axis] = a[axis] != b[axis] ? 0.5f : inset(a[axis], 0.125f);
        EXPECT_VECTOR_NEAR(v[8 + e].pos, expected) << "edge point " << e;
    }
    // Face point: the centre.
    for (int f = 0; f < 6; ++f) {
        vector centre;
        for (int k = 0; k < 4; ++k) centre += mesh->vertices()[mesh->faces()[f].vertex_indices[k]].pos;
        EXPECT_VECTOR_NEAR(v[20 + f].pos, centre / 4.0f) << "face point " << f;
    }
}

TEST_F(display_mesh_subdivision_test, open_grid_keeps_its_border_by_the_border_rules)
{
    // 2 x 2 grid in the xy plane with the middle vertex of the lower border lifted.
    std::vector<vector> positions = grid_positions(2);
    positions[1] = vector(1, 0, 1);
    std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, grid_faces(2)));
    inner_mesh display;
    const auto& v = subdivided(*mesh, display).vertices();
    const int nv = 9;

    // Grid corner (1 face): (P + R) / 2.
    EXPECT_VECTOR_NEAR(v[0].pos, vector(0.125f, 0.125f, 0.125f));
    // Border vertex (2 faces, 2 border edges): (P + B) / 2 = (6 P + A + C) / 8.
    EXPECT_VECTOR_NEAR(v[1].pos, (6.0f * positions[1] + positions[0] + positions[2]) / 8.0f);
    // Inner vertex (4 faces): (P + R + F) / 3.
    EXPECT_VECTOR_NEAR(v[4].pos, vector(1, 1, 0.25f / 3));
    // A border edge's point is its midpoint; an inner edge's blends in its face points.
    EXPECT_VECTOR_NEAR(v[nv + edge_between(*mesh, 0, 1)].pos, vector(0.5f, 0, 0.5f));
    EXPECT_VECTOR_NEAR(v[nv + edge_between(*mesh, 1, 4)].pos, vector(1, 0.5f, 0.375f));
}

TEST_F(display_mesh_subdivision_test, vertices_without_faces_stay_and_a_loose_edge_splits_at_its_midpoint)
{
    // A triangle, a loose edge from its corner 2 to vertex 3, and vertex 4 alone.
    std::unique_ptr<polygon_mesh> mesh(make_mesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 6, 2}, {5, 5, 5}},
                                                 {face(0, 1, 2, nullptr, false)}, {edge(2, 3)}));
    inner_mesh display;
    subdivided(*mesh, display);
    EXPECT_EQ(display.vertices().size(), 5u + 4u + 1u);
    EXPECT_EQ(display.edges().size(), 8u + 3u);
    EXPECT_EQ(display.faces().size(), 3u);
    EXPECT_EQ(display.vertices()[3].pos, vector(0, 6, 2));
    EXPECT_EQ(display.vertices()[4].pos, vector(5, 5, 5));
    EXPECT_VECTOR_NEAR(display.vertices()[5 + 3].pos, vector(0, 4, 1));
    EXPECT_EQ(edge_rule_fault(display.vertices(), display.edges(), display.faces()), "");
}

TEST_F(display_mesh_subdivision_test, quad_becomes_four_quads_in_corner_order_with_split_edges_and_spokes)
{
    plain_test_material m;
    std::unique_ptr<polygon_mesh> mesh(textured_quad(&m));
    mesh->set_uv_select(0, 1, true);
    // The quad's edges are (0,1) (1,2) (2,3) (0,3); edge points 4..7, face point 8.
    inner_mesh display;
    subdivided(*mesh, display);

    const std::array<std::array<int, 4>, 4> corners{{{{0, 4, 8, 7}}, {{1, 5, 8, 4}}, {{2, 6, 8, 5}}, {{3, 7, 8, 6}}}};
    const std::array<std::array<int, 4>, 4> sides{{{{0, 8, 11, 3}}, {{1, 9, 8, 4}}, {{2, 10, 9, 5}}, {{7, 11, 10, 6}}}};
    ASSERT_EQ(display.faces().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const display_face& f = display.faces()[i];
        EXPECT_EQ(f.angle_count, 4);
        EXPECT_EQ(f.vertex_indices, corners[i]) << "quad " << i;
        EXPECT_EQ(f.edge_indices, sides[i]) << "quad " << i;
        EXPECT_EQ(f.material, &m);
        EXPECT_FALSE(f.select);
    }
    const std::array<std::array<int, 2>, 12> ends{{{{0, 4}}, {{1, 5}}, {{2, 6}}, {{0, 7}}, {{1, 4}}, {{2, 5}},
                                                   {{3, 6}}, {{3, 7}}, {{4, 8}}, {{5, 8}}, {{6, 8}}, {{7, 8}}}};
    ASSERT_EQ(display.edges().size(), 12u);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(display.edges()[j].vertex_indices, ends[j]) << "edge " << j;

    // Corner 1's quad: its own uv (selection kept), the edge midpoints' and the centre's.
    EXPECT_EQ(display.elements().corner_uv(1, 0), uv(0, 1));
    EXPECT_EQ(display.elements().corner_uv(1, 1), uv(0.5f, 1));
    EXPECT_EQ(display.elements().corner_uv(1, 2), uv(0.5f, 0.5f));
    EXPECT_EQ(display.elements().corner_uv(1, 3), uv(0, 0.5f));
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(display.faces()[i].uv_selected(k), i == 1 && k == 0);
    }

    // Old vertices move but keep their rest position; new points rest where they are.
    EXPECT_NE(display.vertices()[0].pos, vector(0, 0, 0));
    EXPECT_EQ(display.vertices()[0].orgpos, vector(0, 0, 0));
    for (int i = 4; i < 9; ++i) EXPECT_EQ(display.vertices()[i].orgpos, display.vertices()[i].pos);
}

TEST_F(display_mesh_subdivision_test, a_hidden_corner_hides_the_points_that_touch_it)
{
    std::unique_ptr<polygon_mesh> mesh(textured_quad(nullptr));
    {
        polygon_mesh_elements e(mesh.get());
        e.vertices()[0].visibility = visibility::hidden;
    }
    inner_mesh display;
    const auto& v = subdivided(*mesh, display).vertices();
    EXPECT_EQ(v[0].visibility, visibility::hidden);
    EXPECT_EQ(v[4].visibility, visibility::hidden);  // edge (0,1)
    EXPECT_EQ(v[5].visibility, visibility::shown);   // edge (1,2)
    EXPECT_EQ(v[6].visibility, visibility::shown);   // edge (2,3)
    EXPECT_EQ(v[7].visibility, visibility::hidden);  // edge (0,3)
    EXPECT_EQ(v[8].visibility, visibility::hidden);  // face point
}

} // namespace
} // namespace pelarn::test
