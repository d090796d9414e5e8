// The knife: a straight drag across a grid, the sequential ring around a cylinder, and
// the division cases at triangles. The axis view of the fixture shows world (x, y) at
// window (100 + x, 50 - y).
#include <cmath>

#include "core/history.h"
#include "models/mesh/mesh_topology_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/primitive_generators.h"

namespace pelarn::test {
namespace {

class polygon_mesh_knife_test : public mesh_topology_test {
protected:
    void SetUp() override
    {
        mesh_topology_test::SetUp();
        view = axis_view();
    }

    // A 4 x 4 grid of quads ten units wide, over [0, 40]^2.
    static polygon_mesh* wide_grid()
    {
        std::vector<vector> positions = grid_positions(4);
        for (vector& p : positions) p = p * 10.0f;
        return add_mesh(positions, grid_faces(4));
    }

    template <class Element>
    static int count_selected(const std::vector<Element>& elements)
    {
        return static_cast<int>(
            std::count_if(elements.begin(), elements.end(), [](const Element& e) { return e.select; }));
    }

    std::unique_ptr<model_view> view;
};

TEST_F(polygon_mesh_knife_test, a_straight_drag_across_a_grid_cuts_one_row_of_quads)
{
    polygon_mesh* mesh = wide_grid();
    const std::string before = mesh_dump(*mesh);
    // The line y = 15 from x = -10 to x = 50 crosses the five vertical edges of row 1.
    mesh->apply_drag_knife(*view, {screen_point(90, 35), screen_point(150, 35)});
    EXPECT_EQ(mesh->vertex_count(), 30);
    EXPECT_EQ(mesh->edge_count(), 40 + 5 + 4);
    ASSERT_EQ(mesh->face_count(), 20);
    // One split vertex per cut edge, in edge order, each at the cut line.
    std::vector<float> xs;
    for (int i = 25; i < 30; ++i) {
        EXPECT_EQ(mesh->vertices()[i].pos.y, 15.0f) << i;
        EXPECT_EQ(mesh->vertices()[i].pos.z, 0.0f) << i;
        xs.push_back(mesh->vertices()[i].pos.x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0, 10, 20, 30, 40}));
    // The cross edges are the only selected ones; every face is a quad.
    EXPECT_EQ(count_selected(mesh->edges()), 4);
    for (const face& f : mesh->faces()) EXPECT_EQ(f.angle_count, 4);
    // The divided quads keep their slots (row 1 is faces 4..7) and their lower half.
    for (int fi = 4; fi < 8; ++fi) {
        for (int k = 0; k < 4; ++k) EXPECT_LE(mesh->vertices()[mesh->faces()[fi].vertex_indices[k]].pos.y, 15.0f);
    }
    for (int fi = 16; fi < 20; ++fi) {
        for (int k = 0; k < 4; ++k) EXPECT_GE(mesh->vertices()[mesh->faces()[fi].vertex_indices[k]].pos.y, 15.0f);
    }
    EXPECT_EQ(hist().count(), 1);
    // Selection is view state that no undo step keeps: compared without it.
    mesh->select_all_elements(false, 7);
    const std::string after = mesh_dump(*mesh);
    hist().undo();
    mesh->select_all_elements(false, 7);
    EXPECT_EQ(mesh_dump(*mesh), before);
    hist().redo();
    mesh->select_all_elements(false, 7);
    EXPECT_EQ(mesh_dump(*mesh), after);
}

TEST_F(polygon_mesh_knife_test, a_drag_that_meets_nothing_opens_no_edit)
{
    polygon_mesh* mesh = wide_grid();
    const std::string before = mesh_dump(*mesh);
    event_log events(*mesh);
    mesh->apply_drag_knife(*view, {screen_point(0, 0), screen_point(10, 0)});
    mesh->apply_drag_knife(*view, {screen_point(90, 35)});
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_TRUE(events.names().empty());
}

TEST_F(polygon_mesh_knife_test, a_drag_across_one_edge_of_a_quad_leaves_a_triangle_and_a_quad)
{
    polygon_mesh* mesh = wide_grid();
    // A short stroke across the bottom edge of face 0 only, at x = 4.
    mesh->apply_drag_knife(*view, {screen_point(104, 52), screen_point(104, 48)});
    EXPECT_EQ(mesh->vertex_count(), 26);
    EXPECT_EQ(mesh->vertices()[25].pos, vector(4, 0, 0));
    ASSERT_EQ(mesh->face_count(), 17);
    EXPECT_EQ(mesh->faces()[0].angle_count, 4);
    EXPECT_EQ(mesh->faces()[16].angle_count, 3);
    EXPECT_EQ(count_selected(mesh->edges()), 0);
}

TEST_F(polygon_mesh_knife_test, a_sequential_cut_goes_once_around_a_cylinder)
{
    std::vector<vertex> vertices;
    std::vector<face> faces;
    const int around = 12;
    cylinder_mesh(vertices, faces, vector(), vector(10, 10, 10), around, 1, 1);
    std::vector<vector> positions;
    for (const vertex& v : vertices) positions.push_back(v.pos);
    polygon_mesh* mesh = add_mesh(positions, faces);
    // A side edge: both ends on one vertical line, from the bottom to the top rim.
    int side = -1;
    for (int i = 0; i < mesh->edge_count() && side < 0; ++i) {
        const vector p = mesh->vertices()[mesh->edges()[i].vertex_indices[0]].pos;
        const vector q = mesh->vertices()[mesh->edges()[i].vertex_indices[1]].pos;
        if (p.x == q.x && p.z == q.z && std::fabs(p.y - q.y) == 10.0f) side = i;
    }
    ASSERT_GE(side, 0);
    const int nv = mesh->vertex_count();
    const int ne = mesh->edge_count();
    const int nf = mesh->face_count();
    mesh->select_all_elements(true, 7);
    view->tracker().modifiers = mouse_drag_tracker::shift_key;
    mesh->apply_sequential_knife(*view, mesh->edge_id(side), screen_point(0, 0));
    EXPECT_EQ(mesh->vertex_count(), nv + around);
    EXPECT_EQ(mesh->edge_count(), ne + 2 * around);
    EXPECT_EQ(mesh->face_count(), nf + around);
    // Every cut is at the middle of its edge, the cylinder's mid-height.
    for (int i = nv; i < nv + around; ++i) EXPECT_EQ(mesh->vertices()[i].pos.y, 0.0f) << i;
    EXPECT_EQ(count_selected(mesh->edges()), around);
    EXPECT_EQ(count_selected(mesh->vertices()), 0);
    EXPECT_EQ(count_selected(mesh->faces()), 0);
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(polygon_mesh_knife_test, a_sequential_cut_between_two_triangles_splits_both)
{
    polygon_mesh* mesh = add_mesh({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                                  {face(0, 1, 2, nullptr, false), face(0, 2, 3, nullptr, false)});
    int diagonal = -1;
    for (int i = 0; i < mesh->edge_count(); ++i) {
        const auto& v = mesh->edges()[i].vertex_indices;
        if ((v[0] == 0 && v[1] == 2) || (v[0] == 2 && v[1] == 0)) diagonal = i;
    }
    ASSERT_GE(diagonal, 0);
    mesh->apply_sequential_knife(*view, mesh->edge_id(diagonal), screen_point(105, 45));
    EXPECT_EQ(mesh->vertex_count(), 5);
    EXPECT_EQ(mesh->face_count(), 4);
    EXPECT_EQ(mesh->edge_count(), 5 + 1 + 2);
    const vector split = mesh->vertices()[4].pos;
    EXPECT_NEAR(split.x, split.y, 1e-4);
    // The click at window (105, 45) is world (5, 5): the middle of the diagonal.
    EXPECT_NEAR(split.x, 5.0f, 1e-4);
    for (const face& f : mesh->faces()) EXPECT_EQ(f.angle_count, 3);
}

TEST_F(polygon_mesh_knife_test, a_sequential_cut_keeps_the_clicked_place_across_the_strip)
{
    polygon_mesh* mesh = wide_grid();
    int clicked = -1;
    for (int i = 0; i < mesh->edge_count(); ++i) {
        const auto& v = mesh->edges()[i].vertex_indices;
        if ((v[0] == 0 && v[1] == 5) || (v[0] == 5 && v[1] == 0)) clicked = i;
    }
    ASSERT_GE(clicked, 0);
    // Window (100, 48) lies 2 pixels from (0, 0) and 8 from (0, 10) on the edge.
    mesh->apply_sequential_knife(*view, mesh->edge_id(clicked), screen_point(100, 48));
    ASSERT_EQ(mesh->vertex_count(), 30);
    for (int i = 25; i < 30; ++i) EXPECT_NEAR(mesh->vertices()[i].pos.y, 2.0f, 1e-5) << i;
    EXPECT_EQ(count_selected(mesh->edges()), 4);
}

TEST_F(polygon_mesh_knife_test, edges_with_a_hidden_end_are_never_cut)
{
    polygon_mesh* mesh = wide_grid();
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[10].visibility = visibility::hidden;  // (0, 20)
    }
    mesh->apply_drag_knife(*view, {screen_point(90, 35), screen_point(150, 35)});
    // The vertical edge from (0, 10) to (0, 20) stays whole.
    EXPECT_EQ(mesh->vertex_count(), 29);
}

TEST_F(polygon_mesh_knife_test, all_edges_cut_divide_a_quad_around_a_centre_and_a_triangle_into_four)
{
    polygon_mesh* quad = make_mesh({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}}, {face(0, 1, 2, 3, nullptr, false)});
    quad->knife_divide(std::vector<bool>(4, true), std::vector<float>(4, 0.5f));
    EXPECT_EQ(quad->vertex_count(), 9);
    EXPECT_EQ(quad->vertices()[8].pos, vector(4, 4, 0));
    EXPECT_TRUE(quad->vertices()[8].select);
    EXPECT_EQ(quad->edge_count(), 12);
    EXPECT_EQ(count_selected(quad->edges()), 4);
    ASSERT_EQ(quad->face_count(), 4);
    for (const face& f : quad->faces()) {
        EXPECT_EQ(f.angle_count, 4);
        EXPECT_GT(f.normal.z, 0.0f);
    }

    polygon_mesh* triangle = make_mesh({{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}, {face(0, 1, 2, nullptr, false)});
    triangle->knife_divide(std::vector<bool>(3, true), std::vector<float>(3, 0.5f));
    EXPECT_EQ(triangle->vertex_count(), 6);
    EXPECT_EQ(triangle->edge_count(), 9);
    ASSERT_EQ(triangle->face_count(), 4);
    for (const face& f : triangle->faces()) {
        EXPECT_EQ(f.angle_count, 3);
        EXPECT_GT(f.normal.z, 0.0f);
    }
}

TEST_F(polygon_mesh_knife_test, a_bound_mesh_refuses_both_knives)
{
    polygon_mesh* mesh = wide_grid();
    bind_to_new_skeleton(mesh);
    hist().clear();
    const std::string before = mesh_dump(*mesh);
    mesh->apply_drag_knife(*view, {screen_point(90, 35), screen_point(150, 35)});
    mesh->apply_sequential_knife(*view, mesh->edge_id(0), screen_point(100, 50));
    EXPECT_EQ(mesh_dump(*mesh), before);
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(messages, std::vector<std::string>(2, "To knife the mesh you need to unbind the skin from the skeleton"));
}

} // namespace
} // namespace pelarn::test
