// The mirror aid of the display mesh: the plane and its tolerance, the mirrored
// records, the reversed winding and the bridges of the interpolation.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "core/value_test_helpers.h"
#include "models/inner_mesh.h"
#include "models/mesh_normals.h"
#include "models/mesh_structure_checks.h"
#include "models/mesh_test_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// mirror() takes its direction as a plain int, which is what lets a test below pass values that
// name no direction.
constexpr int dir_x = static_cast<int>(mesh_mirror_dir::x);
constexpr int dir_y = static_cast<int>(mesh_mirror_dir::y);
constexpr float tolerance = 1.0f;

// A 4 x 4 quad in the plane y = 0 facing +y: corners (0,0,0) (0,0,4) (4,0,4) (4,0,0),
// edges (0,1) (1,2) (2,3) (0,3), corner uvs (k, 10 k).
polygon_mesh* quad(material* m = nullptr)
{
    face f(0, 1, 2, 3, m, false);
    for (int k = 0; k < 4; ++k) f.uv_list[k] = uv(static_cast<float>(k), 10.0f * static_cast<float>(k));
    return mesh_test::make_mesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}}, {f});
}

using display_mesh_mirror_test = mesh_test;

// Vertex 0 lies exactly at the tolerance and still counts as on the plane, while 1.0001 is just
// outside. Only vertices 1 and 2 get images, numbered 3 and 4 after the three originals.
TEST_F(display_mesh_mirror_test, a_vertex_within_the_tolerance_is_snapped_onto_the_plane_and_shared)
{
    std::unique_ptr<polygon_mesh> mesh(
        make_mesh({{1.0f, 0, 0}, {1.0001f, 0, 2}, {3, 0, 0}}, {face(0, 1, 2, nullptr, false)}));
    inner_mesh display;
    display.copy_from(mesh.get());
    display.mirror(dir_x, 0.0f, tolerance, false);

    const auto& v = display.vertices();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].pos, vector(0, 0, 0));
    EXPECT_EQ(v[1].pos, vector(1.0001f, 0, 2));
    EXPECT_EQ(v[3].pos, vector(-1.0001f, 0, 2));
    EXPECT_EQ(v[4].pos, vector(-3, 0, 0));
    // The edge (0,1) does not lie on the plane: only one of its ends does.
    EXPECT_EQ(display.edges().size(), 6u);
    // The copy lists its corners as 2, 1, 0 of the original, with images in place of 2 and 1.
    // Corner 0 is the snapped vertex itself, which both faces share.
    EXPECT_EQ(display.faces()[1].vertex_indices[1], 3);
    EXPECT_EQ(display.faces()[1].vertex_indices[0], 4);
    EXPECT_EQ(display.faces()[1].vertex_indices[2], 0);
}

TEST_F(display_mesh_mirror_test, the_image_of_a_vertex_keeps_only_its_position_and_visibility)
{
    std::unique_ptr<polygon_mesh> mesh(quad());
    {
        polygon_mesh_elements e(mesh.get());
        // At y = 5 all corners are 3.5 from the plane at 1.5, well outside the tolerance, so each
        // one gets an image.
        for (vertex& v : e.vertices()) v.pos.y = v.orgpos.y = 5.0f;
        e.vertices()[2].orgpos = vector(9, 6, 9);
        e.vertices()[2].fix = true;
        e.vertices()[2].visibility = visibility::hidden;
    }
    mesh->set_vertex_select(2, true);
    inner_mesh display;
    display.copy_from(mesh.get());
    display.mirror(dir_y, 1.5f, tolerance, false);

    ASSERT_EQ(display.vertices().size(), 8u);
    // Images follow the four originals in order, so vertex 2 has its image at 4 + 2 = 6. A height
    // y goes to 2 * 1.5 - y: pos from 5 to -2, orgpos from 6 to -3.
    const vertex& image = display.vertices()[6];
    EXPECT_EQ(image.pos, vector(4, -2, 4));
    EXPECT_EQ(image.orgpos, vector(9, -3, 9));
    EXPECT_EQ(image.normal, vector());
    EXPECT_FALSE(image.select);
    EXPECT_FALSE(image.fix);
    EXPECT_EQ(image.visibility, visibility::hidden);
    // Vertex 3 was not hidden, so its image shows that visibility is taken vertex by vertex.
    EXPECT_EQ(display.vertices()[7].visibility, visibility::shown);
    // The original keeps its record.
    EXPECT_TRUE(display.vertices()[2].fix);
    EXPECT_TRUE(display.vertices()[2].select);
}

TEST_F(display_mesh_mirror_test, mirrored_faces_run_the_other_way_so_their_normals_are_mirror_images)
{
    std::vector<vector> positions = cube_positions();
    // The shift keeps the cube clear of the plane at x = 0. No corner is snapped or shared, and
    // the image of face f is face 6 + f.
    for (vector& p : positions) p += vector(3, 0, 0);
    std::unique_ptr<polygon_mesh> mesh(make_mesh(positions, cube_faces()));
    inner_mesh display;
    display.copy_from(mesh.get());
    display.mirror(dir_x, 0.0f, tolerance, false);
    display.calc_normals();

    ASSERT_EQ(display.faces().size(), 12u);
    for (int f = 0; f < 6; ++f) {
        const vector n = display.faces()[f].normal;
        // A reflection turns the winding over. Without the reversed corner order, the computed
        // normal would be the negative of this mirror image.
        EXPECT_VECTOR_NEAR(display.faces()[6 + f].normal, vector(-n.x, n.y, n.z)) << "face " << f;
    }
    EXPECT_EQ(orientation_faults(display.edges(), display.faces()), 0);
}

TEST_F(display_mesh_mirror_test, a_mesh_on_the_plane_gets_only_reversed_copies_of_its_faces)
{
    plain_test_material m;
    std::unique_ptr<polygon_mesh> mesh(quad(&m));
    // Marks corner 0 of the only face, to see where the selection goes when the corners are
    // reordered.
    mesh->set_uv_select(0, 0, true);
    inner_mesh display;
    display.copy_from(mesh.get());
    display.mirror(dir_y, 0.0f, tolerance, false);

    EXPECT_EQ(display.vertices().size(), 4u);
    EXPECT_EQ(display.edges().size(), 4u);
    ASSERT_EQ(display.faces().size(), 2u);
    const display_face& copy = display.faces()[1];
    // Reversing a quad swaps corners 0 and 2 and leaves 1 and 3 in place. All vertices lie on the
    // plane, so the indices are the original ones.
    EXPECT_EQ(copy.vertex_indices, (std::array<int, 4>{{2, 1, 0, 3}}));
    // Edge k joins corners k and k + 1, so edges need an order of their own: the copy starts from
    // 2 to 1, which is edge 1, then 1 to 0, which is edge 0.
    EXPECT_EQ(copy.edge_indices, (std::array<int, 4>{{1, 0, 3, 2}}));
    EXPECT_EQ(display.elements().corner_uv(1, 0), uv(2, 20));
    EXPECT_EQ(display.elements().corner_uv(1, 2), uv(0, 0));
    // The uv and its selection move with the corner: original corner 0 is now corner 2.
    EXPECT_TRUE(copy.uv_selected(2));
    EXPECT_EQ(copy.material, &m);
}

TEST_F(display_mesh_mirror_test, an_unknown_direction_is_refused_before_anything_changes)
{
    std::unique_ptr<polygon_mesh> mesh(quad());
    inner_mesh display;
    display.copy_from(mesh.get());
    for (int direction : {0, 4, -1}) {
        EXPECT_THROW_MESSAGE(display.mirror(direction, 0.0f, tolerance, false), std::invalid_argument,
                             "invalid mesh_mirror_dir");
    }
    // The same mesh went through all three refusals, so a copy begun before any throw would show
    // in these counts.
    EXPECT_EQ(display.vertices().size(), 4u);
    EXPECT_EQ(display.vertices()[0].pos, vector(0, 0, 0));
    EXPECT_EQ(display.edges().size(), 4u);
    EXPECT_EQ(display.faces().size(), 1u);
}

TEST_F(display_mesh_mirror_test, interpolation_bridges_each_border_edge_by_how_many_ends_lie_on_the_plane)
{
    plain_test_material m;
    std::unique_ptr<polygon_mesh> mesh(quad(&m));
    inner_mesh display;
    display.copy_from(mesh.get());
    display.mirror(dir_x, 0.0f, tolerance, true);

    // Vertices 0 and 1 lie on the plane; 2 and 3 are mirrored to 4 and 5. Edges:
    // (0,1) on the plane, mirrored (1,4) (4,5) (0,5) as 4..6, bridges (2,4) (3,5) as 7, 8.
    ASSERT_EQ(display.edges().size(), 9u);
    EXPECT_EQ(display.edges()[7].vertex_indices, (std::array<int, 2>{{2, 4}}));
    EXPECT_EQ(display.edges()[8].vertex_indices, (std::array<int, 2>{{3, 5}}));
    ASSERT_EQ(display.faces().size(), 5u);

    // Edge (0,1): both ends on the plane, no bridge. Edge (1,2): a triangle, turned to
    // run against the quad. Edge (2,3): a quad. Edge (0,3): a triangle.
    const display_face& t1 = display.faces()[2];
    EXPECT_EQ(t1.angle_count, 3);
    // The quad runs along edge (1,2) from 1 to 2, so the bridge must run from 2 to 1 for the two
    // faces to agree in orientation. Its third corner is 4, the image of 2.
    EXPECT_EQ(t1.vertex_indices[0], 4);
    EXPECT_EQ(t1.vertex_indices[1], 2);
    EXPECT_EQ(t1.vertex_indices[2], 1);
    EXPECT_EQ(t1.edge_indices[0], 7);
    EXPECT_EQ(t1.edge_indices[1], 1);
    EXPECT_EQ(t1.edge_indices[2], 4);
    // Vertex 4 takes the uv of vertex 2, its original, so both ends of the bridge edge have the
    // same uv.
    EXPECT_EQ(display.elements().corner_uv(2, 0), uv(2, 20));
    EXPECT_EQ(display.elements().corner_uv(2, 1), uv(2, 20));
    EXPECT_EQ(display.elements().corner_uv(2, 2), uv(1, 10));
    EXPECT_EQ(t1.material, &m);

    const display_face& q = display.faces()[3];
    EXPECT_EQ(q.angle_count, 4);
    // The bridge runs from 3 to 2, against the quad, and back from 4 to 5 along the mirrored edge.
    // It shares edge 7 with the triangle, which crosses it the other way.
    EXPECT_EQ(q.vertex_indices, (std::array<int, 4>{{5, 3, 2, 4}}));
    EXPECT_EQ(q.edge_indices, (std::array<int, 4>{{8, 2, 7, 5}}));
    EXPECT_EQ(display.faces()[4].angle_count, 3);

    EXPECT_EQ(edge_rule_fault(display.vertices(), display.edges(), display.faces()), "");
    EXPECT_EQ(orientation_faults(display.edges(), display.faces()), 0);
    // Quad, copy and bridges close into one surface: 4 + 4 + 3 + 4 + 3 = 18 corners, two for each
    // of the 9 edges. A bridge left out or made twice would break this count.
    for (int uses : faces_per_edge(display.edges(), display.faces())) EXPECT_EQ(uses, 2);
    // No uv was selected in the source, so the new bridge faces must not bring in a selection
    // either.
    for (const display_face& f : display.faces()) {
        for (int k = 0; k < f.angle_count; ++k) EXPECT_FALSE(f.uv_selected(k));
    }
}

} // namespace
} // namespace pelarn::test
