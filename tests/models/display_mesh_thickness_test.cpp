// The thickness aid of the display mesh: the two offset sheets, the turned-over back
// faces and the side faces along open borders.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/value_test_helpers.h"
#include "models/inner_mesh.h"
#include "models/mesh_structure_checks.h"
#include "models/mesh_test_fixture.h"

namespace pelarn::test {
namespace {

// A 4 x 4 quad in the plane y = 0 facing +y: corners (0,0,0) (0,0,4) (4,0,4) (4,0,0),
// edges (0,1) (1,2) (2,3) (0,3), corner uvs (k, 10 k), plus any extra vertices and
// free edges.
polygon_mesh* thickness_quad(material* m, const std::vector<vector>& extra_vertices = {}, const std::vector<edge>& extra_edges = {})
{
    face f(0, 1, 2, 3, m, false);
    for (int k = 0; k < 4; ++k) f.uv_list[k] = uv(static_cast<float>(k), 10.0f * static_cast<float>(k));
    std::vector<vector> positions{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}};
    positions.insert(positions.end(), extra_vertices.begin(), extra_vertices.end());
    return mesh_test::make_mesh(positions, {f}, extra_edges);
}

inner_mesh& thickened(const polygon_mesh& mesh, float thickness, inner_mesh& display)
{
    display.copy_from(&mesh);
    display.make_thickness(thickness);
    return display;
}

using display_mesh_thickness_test = mesh_test;

TEST_F(display_mesh_thickness_test, the_surface_moves_out_and_its_copy_in_by_half_the_thickness)
{
    std::unique_ptr<polygon_mesh> mesh(thickness_quad(nullptr));
    for (float t : {2.0f, -2.0f}) {
        inner_mesh display;
        const auto& v = thickened(*mesh, t, display).vertices();
        ASSERT_EQ(v.size(), 8u);
        for (int i = 0; i < 4; ++i) {
            const vector& p = mesh->vertices()[i].pos;
            EXPECT_VECTOR_NEAR(v[i].pos, p + vector(0, t / 2, 0)) << "thickness " << t;
            EXPECT_VECTOR_NEAR(v[4 + i].pos, p - vector(0, t / 2, 0)) << "thickness " << t;
        }
    }
}

TEST_F(display_mesh_thickness_test, a_quad_becomes_a_closed_box_of_back_face_and_four_side_faces)
{
    plain_test_material m;
    std::unique_ptr<polygon_mesh> mesh(thickness_quad(&m));
    mesh->set_uv_select(0, 1, true);
    inner_mesh display;
    thickened(*mesh, 1.0f, display);

    const std::array<std::array<int, 2>, 12> ends{{{{0, 1}}, {{1, 2}}, {{2, 3}}, {{0, 3}}, {{4, 5}}, {{5, 6}},
                                                   {{6, 7}}, {{4, 7}}, {{0, 4}}, {{1, 5}}, {{2, 6}}, {{3, 7}}}};
    ASSERT_EQ(display.edges().size(), 12u);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(display.edges()[j].vertex_indices, ends[j]) << "edge " << j;

    ASSERT_EQ(display.faces().size(), 6u);
    const display_face& back = display.faces()[1];
    EXPECT_EQ(back.vertex_indices, (std::array<int, 4>{{6, 5, 4, 7}}));
    EXPECT_EQ(back.edge_indices, (std::array<int, 4>{{5, 4, 7, 6}}));
    EXPECT_TRUE(back.uv_selected(1));
    EXPECT_EQ(back.material, &m);

    // The quad runs 0 -> 1, so the first side runs 1 -> 0 and then along the copy.
    const std::array<std::array<int, 4>, 4> side_corners{{{{1, 0, 4, 5}}, {{2, 1, 5, 6}}, {{3, 2, 6, 7}}, {{0, 3, 7, 4}}}};
    const std::array<std::array<int, 4>, 4> side_edges{{{{0, 8, 4, 9}}, {{1, 9, 5, 10}}, {{2, 10, 6, 11}}, {{3, 11, 7, 8}}}};
    for (int s = 0; s < 4; ++s) {
        const display_face& side = display.faces()[2 + s];
        EXPECT_EQ(side.vertex_indices, side_corners[s]) << "side " << s;
        EXPECT_EQ(side.edge_indices, side_edges[s]) << "side " << s;
        EXPECT_EQ(side.material, &m);
        for (int k = 0; k < 4; ++k) {
            // Each corner takes the uv of the vertex it stands on (or of its original).
            const int original = side.vertex_indices[k] % 4;
            const uv& got = display.elements().corner_uv(static_cast<std::size_t>(2 + s), k);
            EXPECT_EQ(got, mesh->faces()[0].uv_list[original]) << "side " << s << " corner " << k;
            EXPECT_FALSE(side.uv_selected(k));
        }
    }
    EXPECT_EQ(edge_rule_fault(display.vertices(), display.edges(), display.faces()), "");
    EXPECT_EQ(orientation_faults(display.edges(), display.faces()), 0);
}

TEST_F(display_mesh_thickness_test, a_free_edge_is_copied_but_gets_no_side)
{
    std::unique_ptr<polygon_mesh> mesh(thickness_quad(nullptr, {{9, 9, 9}}, {edge(3, 4)}));
    inner_mesh display;
    thickened(*mesh, 1.0f, display);
    EXPECT_EQ(display.vertices().size(), 10u);
    // Five edges, their five copies, side edges only at the four corners of the quad.
    ASSERT_EQ(display.edges().size(), 14u);
    EXPECT_EQ(display.edges()[9].vertex_indices, (std::array<int, 2>{{8, 9}}));
    EXPECT_EQ(display.faces().size(), 6u);
    EXPECT_EQ(edge_rule_fault(display.vertices(), display.edges(), display.faces()), "");
}

} // namespace
} // namespace pelarn::test
