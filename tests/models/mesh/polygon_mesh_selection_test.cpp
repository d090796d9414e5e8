// Selection of polygon mesh elements: one element, all, inverted, inside each region
// kind on a grid, and the positions and directions of the selection.
#include <functional>
#include <set>

#include "models/mesh/mesh_view_fixture.h"
#include "models/polygon_mesh_elements.h"
#include "models/view/belt_region.h"
#include "models/view/circle_region.h"
#include "models/view/lasso_region.h"
#include "models/view/rect_region.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Selects elements of a flat grid by region, id, mask or inversion and compares the outcome with
// sets and counts worked out from grid coordinates. SetUp builds the grid and a view with a fixed
// scale, so each region given in window pixels corresponds to known grid points. The helpers read
// the select flags back from the mesh, and grid_points produces the expected vertex set from a
// condition on x and y. Some tests build their own mesh where a flat grid cannot show the case,
// such as a box with a far side.
class polygon_mesh_selection_test : public mesh_view_test {
protected:
    // A 4 x 4 grid of quads seen by the axis view at 10 pixels per unit: grid point
    // (x, y) is vertex 5y + x at window (100 + 10x, 50 - 10y).
    void SetUp() override
    {
        mesh_view_test::SetUp();
        mesh = add_mesh(grid_positions(4), grid_faces(4));
        view = axis_view();
        // At 0.1 per pixel one unit spans 1 / 0.1 = 10 pixels, which the window coordinates in the
        // tests depend on. The setting is static, not held by this one view.
        model_view::set_mm_per_pixel(0.1f);
    }

    std::set<int> selected_vertices() const
    {
        std::set<int> s;
        for (int i = 0; i < mesh->vertex_count(); ++i)
            if (mesh->vertices()[i].select) s.insert(i);
        return s;
    }
    int selected_edge_count() const
    {
        int n = 0;
        for (const edge& e : mesh->edges()) n += e.select;
        return n;
    }
    int selected_face_count() const
    {
        int n = 0;
        for (const face& f : mesh->faces()) n += f.select;
        return n;
    }
    // The grid points (x, y) for which `inside` holds.
    static std::set<int> grid_points(const std::function<bool(int, int)>& inside)
    {
        std::set<int> s;
        // Four quads per side have five points, so both loops include 4; (2, 1) gives 5 * 1 + 2 =
        // 7.
        for (int y = 0; y <= 4; ++y)
            for (int x = 0; x <= 4; ++x)
                if (inside(x, y)) s.insert(5 * y + x);
        return s;
    }

    // Comes from add_mesh and is not deleted in this class, unlike a mesh from make_mesh, which
    // its test deletes itself.
    polygon_mesh* mesh = nullptr;
    std::unique_ptr<model_view> view;
};

TEST_F(polygon_mesh_selection_test, a_rectangle_selects_the_elements_wholly_inside)
{
    // The corners fall exactly on grid points (0, 0) and (2, 2), so points on the border count as
    // inside. The 3 x 3 points hold 6 horizontal and 6 vertical edges and 4 quads.
    mesh->select_elements_in_region(rect_region({100, 50}, {120, 30}), *view, true, 7);
    EXPECT_EQ(selected_vertices(), grid_points([](int x, int y) { return x <= 2 && y <= 2; }));
    EXPECT_EQ(selected_edge_count(), 12);
    EXPECT_EQ(selected_face_count(), 4);
}

TEST_F(polygon_mesh_selection_test, half_a_quad_selects_its_inside_vertices_and_the_edge_between)
{
    // The right side at 105 lies halfway to the next column at 110, so each quad it cuts has
    // vertices outside and is not selected.
    mesh->select_elements_in_region(rect_region({100, 50}, {105, 40}), *view, true, 7);
    EXPECT_EQ(selected_vertices(), (std::set<int>{0, 5}));
    EXPECT_EQ(selected_edge_count(), 1);
    EXPECT_EQ(selected_face_count(), 0);
}

TEST_F(polygon_mesh_selection_test, a_circle_selects_the_points_strictly_within_its_radius)
{
    // The centre is vertex 12. Its four neighbours are 10 pixels away and fit in the radius of 11,
    // while the diagonal ones at about 14.1 do not, so no quad has all its corners inside.
    mesh->select_elements_in_region(circle_region(120, 30, 11), *view, true, 7);
    EXPECT_EQ(selected_vertices(), (std::set<int>{12, 7, 11, 13, 17}));
    EXPECT_EQ(selected_edge_count(), 4);
    EXPECT_EQ(selected_face_count(), 0);
}

TEST_F(polygon_mesh_selection_test, a_belt_selects_along_its_segment)
{
    // The segment runs along the grid diagonal. The nearest other points are about 7.1 pixels from
    // it, and every grid edge leaves the diagonal, so no edge has both ends inside.
    mesh->select_elements_in_region(belt_region({100, 50}, {140, 10}, 4), *view, true, 7);
    EXPECT_EQ(selected_vertices(), grid_points([](int x, int y) { return x == y; }));
    EXPECT_EQ(selected_edge_count(), 0);
}

TEST_F(polygon_mesh_selection_test, a_lasso_selects_what_it_encloses)
{
    lasso_region lasso;
    // The slanted side follows window x + y = 151. A grid point has x + y = 150 + 10(x - y), so
    // the diagonal at 150 falls just outside and x - y = 1 at 160 falls inside. A quad needs its
    // upper left corner inside too, which leaves three.
    lasso.outline = {{95, 56}, {146, 56}, {146, 5}};
    mesh->select_elements_in_region(lasso, *view, true, 7);
    EXPECT_EQ(selected_vertices(), grid_points([](int x, int y) { return x > y; }));
    EXPECT_EQ(selected_face_count(), 3);
}

TEST_F(polygon_mesh_selection_test, the_mask_picks_the_kinds_and_a_false_value_deselects)
{
    event_log events(*mesh);
    mesh->select_all_elements(true, 7);
    // The rectangle covers the whole grid, yet mask 4 clears faces alone; vertices and edges keep
    // their selection.
    mesh->select_elements_in_region(rect_region({0, 0}, {199, 99}), *view, false, 4);
    EXPECT_EQ(selected_vertices().size(), 25u);
    EXPECT_EQ(selected_edge_count(), mesh->edge_count());
    EXPECT_EQ(selected_face_count(), 0);
    // A mask of 0 changes no element but still sends an event, hence three names for three calls.
    mesh->select_elements_in_region(rect_region({0, 0}, {199, 99}), *view, false, 0);
    EXPECT_EQ(events.names(), (std::vector<std::string>{"element_selection", "element_selection",
                                                         "element_selection"}));
}

TEST_F(polygon_mesh_selection_test, hidden_and_strict_back_vertices_stay_out_of_regions)
{
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[0].visibility = visibility::hidden;
    }
    // Vertex 0 projects to (100, 50), well inside the rectangle, so its hidden state is what keeps
    // it out.
    mesh->select_elements_in_region(rect_region({0, 0}, {199, 99}), *view, true, 1);
    EXPECT_EQ(selected_vertices().size(), 24u);
    EXPECT_FALSE(mesh->vertices()[0].select);
}

TEST_F(polygon_mesh_selection_test, the_far_side_of_a_box_is_left_out_in_strict_perspective)
{
    const std::vector<vector> positions = centred_box_positions();
    polygon_mesh* box = add_mesh(positions, cube_faces());
    const auto persp = perspective_view();
    box->select_elements_in_region(rect_region({0, 0}, {399, 299}), *persp, true, 1);
    // Vertices 4 to 7 are the near side in this view; the rectangle itself would take in the far
    // ones as well.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(box->vertices()[i].select, i >= 4) << i;

    // Clears the near vertices first, so that the axis view check cannot pass on a selection left
    // from the perspective one.
    box->select_all_elements(false, 7);
    const auto axis = axis_view();
    box->select_elements_in_region(rect_region({0, 0}, {199, 99}), *axis, true, 1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(box->vertices()[i].select) << i;
}

TEST_F(polygon_mesh_selection_test, a_vertex_behind_the_eye_is_not_mirrored_into_a_region)
{
    // (-10, -10, 200) lies behind the eye; a plain projection would mirror it onto
    // (250, 100), where (10, 10, 0) lands.
    polygon_mesh* pair = make_mesh({{10, 10, 0}, {-10, -10, 200}}, {});
    const auto persp = perspective_view();
    pair->select_elements_in_region(circle_region(250, 100, 3), *persp, true, 1);
    EXPECT_TRUE(pair->vertices()[0].select);
    EXPECT_FALSE(pair->vertices()[1].select);
    // A failed EXPECT does not leave the test, so the mesh is released even when a check above
    // fails.
    delete pair;
}

TEST_F(polygon_mesh_selection_test, single_elements_are_selected_by_id)
{
    event_log events(*mesh);
    const int edge = mesh->edge_id(3), face = mesh->face_id(2);
    mesh->select_element(7, true);
    mesh->select_element(edge, true);
    mesh->select_element(face, true);
    // Selecting an already selected face is allowed and still sends an event, so four calls give
    // four events.
    mesh->select_element(face, true);
    EXPECT_TRUE(mesh->is_element_selected(7));
    EXPECT_TRUE(mesh->is_element_selected(edge));
    EXPECT_TRUE(mesh->is_element_selected(face));
    EXPECT_FALSE(mesh->is_element_selected(8));
    EXPECT_EQ(events.names().size(), 4u);
    // Face ids end the id range, so one past the last face is the smallest id that is too large;
    // -1 tests the lower end.
    const int past_faces = mesh->face_id(mesh->face_count() - 1) + 1;
    for (int id : {-1, past_faces}) {
        EXPECT_THROW_MESSAGE(mesh->select_element(id, true), std::invalid_argument, "invalid id");
        EXPECT_THROW_MESSAGE(mesh->is_element_selected(id), std::invalid_argument, "invalid id");
        EXPECT_THROW_MESSAGE(mesh->element_position(id), std::invalid_argument, "invalid id");
    }
    // The count is still 4, so a rejected id throws without sending an event.
    EXPECT_EQ(events.names().size(), 4u);
}

TEST_F(polygon_mesh_selection_test, invert_flips_the_kinds_of_the_mask_hidden_vertices_included)
{
    {
        polygon_mesh_elements e(mesh);
        e.vertices()[3].visibility = visibility::hidden;
    }
    mesh->select_element(0, true);
    // Of 25 vertices one was selected, so the flip leaves 24: vertex 0 goes off and hidden vertex
    // 3 comes on, unlike in a region selection.
    mesh->invert_element_selection(1);
    EXPECT_EQ(selected_vertices().size(), 24u);
    EXPECT_FALSE(mesh->vertices()[0].select);
    EXPECT_TRUE(mesh->vertices()[3].select);
    EXPECT_EQ(selected_edge_count(), 0);
    // Mask 6 is edges (2) plus faces (4); none were selected, so the flip selects them all.
    mesh->invert_element_selection(6);
    EXPECT_EQ(selected_edge_count(), mesh->edge_count());
    EXPECT_EQ(selected_face_count(), mesh->face_count());
}

TEST_F(polygon_mesh_selection_test, positions_and_directions_are_global)
{
    matrix m;
    m.rotate(vector(0, 1, 0), 90.0f);
    // The order matters: translating first would turn the offset as well, and vertex 6 would end
    // near z = -101 instead of x = 100.
    m.translate(vector(100, 0, 0));
    mesh->set_transform_matrix(m);
    // Vertex 6 is grid point (1, 1): turned to (0, 1, -1), then moved by 100 in x.
    const vector p = mesh->element_position(6);
    EXPECT_NEAR(p.x, 100.0f, 1e-4);
    EXPECT_NEAR(p.y, 1.0f, 1e-4);
    EXPECT_NEAR(p.z, -1.0f, 1e-4);
    // Face 0 is the unit square at the origin: its centre (0.5, 0.5, 0).
    const vector c = mesh->element_position(mesh->face_id(0));
    EXPECT_NEAR(c.z, -0.5f, 1e-4);

    // Starts at -1 so that the 0 expected below must have been written by the call. With nothing
    // selected the centre is the zero vector, without the mesh's translation.
    int count = -1;
    EXPECT_EQ(mesh->selection_center(true, &count), vector());
    EXPECT_EQ(count, 0);
    mesh->select_element(0, true);
    // A face counts as one element at its centre, not as four vertices, so the count below is 2.
    mesh->select_element(mesh->face_id(0), true);
    // The mean of (0, 0, 0) and (0.5, 0.5, 0), turned and moved.
    const vector centre = mesh->selection_center(true, &count);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(centre.x, 100.0f, 1e-4);
    EXPECT_NEAR(centre.y, 0.25f, 1e-4);
    EXPECT_NEAR(centre.z, -0.25f, 1e-4);
    // Passing false averages the 25 vertices and leaves edges and faces out of the count. The
    // local centre (2, 2, 0) turns to z = -2.
    const vector all = mesh->selection_center(false, &count);
    EXPECT_EQ(count, 25);
    EXPECT_NEAR(all.z, -2.0f, 1e-4);

    mesh->select_all_elements(false, 7);
    mesh->select_element(mesh->face_id(5), true);
    // The grid's normal along z turns to x. The translation by 100 must not enter a direction,
    // which the length of 1 confirms.
    const vector n = mesh->selection_normal(&count);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(n.x, 1.0f, 1e-5);
    EXPECT_NEAR(n.length(), 1.0f, 1e-5);

    // The box is global: local x from 0 to 4 becomes z from 0 down to -4, and the flat grid has no
    // extent in x, so both x limits are 100.
    const bounding_box box = mesh->bounding_box();
    EXPECT_NEAR(box.min_x, 100.0f, 1e-4);
    EXPECT_NEAR(box.max_x, 100.0f, 1e-4);
    EXPECT_NEAR(box.min_z, -4.0f, 1e-4);
    EXPECT_NEAR(box.max_z, 0.0f, 1e-4);
    EXPECT_NEAR(box.max_y, 4.0f, 1e-4);
}

TEST_F(polygon_mesh_selection_test, an_empty_mesh_has_a_zero_box_and_no_centre)
{
    polygon_mesh empty;
    EXPECT_EQ(empty.bounding_box(), bounding_box());
    int count = -1;
    // With no faces to average, the result is a plain zero vector and the count is overwritten
    // with 0.
    EXPECT_EQ(empty.selection_normal(&count), vector());
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace pelarn::test
