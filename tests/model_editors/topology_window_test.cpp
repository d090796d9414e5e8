// One real click or drag sequence per topology tool through a GL model view under
// Xvfb: the events go through the view's picking, selection and dispatch, and must
// give what the same input gives through the headless view geometry. Screenshots of
// each tool at work are written when PELARN_SCREENSHOT_DIR is set.
#include "core/history.h"
#include "model_editors/add_vertex_editor.h"
#include "model_editors/advanced_selector.h"
#include "model_editors/extrusion_editor.h"
#include "model_editors/knife_editor.h"
#include "model_editors/merge_editor.h"
#include "model_editors/topology_editor_fixture.h"
#include "model_editors/window_view_fixture.h"
#include "models/model.h"
#include "models/view/model_view_click_info.h"

namespace pelarn::test {
namespace {

class topology_window_test : public window_view_test {
protected:
    void SetUp() override
    {
        window_view_test::SetUp();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        model_view::set_current_pos(vector());
    }

    // Every mesh in the scene takes back every step, then the history is emptied.
    static void undo_all()
    {
        while (history::instance().undo()) {
        }
        history::instance().clear();
    }

    static void expect_same_mesh(const mesh_arrays& a, const mesh_arrays& b)
    {
        ASSERT_EQ(a.positions.size(), b.positions.size());
        for (std::size_t i = 0; i < a.positions.size(); ++i)
            EXPECT_TRUE(near_vector(a.positions[i], b.positions[i], 1e-4f)) << i;
        EXPECT_EQ(a.edges, b.edges);
        EXPECT_EQ(a.faces, b.faces);
    }
};

TEST_F(topology_window_test, clicks_in_the_view_build_a_chain_that_closes_into_a_face)
{
    auto* editor = install<add_vertex_editor>();
    polygon_mesh* mesh = add_empty_mesh();
    const std::vector<vector> corners{vector(0, 0, 0), vector(20, 0, 0), vector(20, 20, 0)};
    for (const vector& p : corners) window_click(pixel_of(p));
    // The rubber line from the last point to the cursor.
    auto move = mouse(wxEVT_MOTION, pixel_of(vector(-10, 20, 0)), false, 0);
    window->on_motion(move);
    screenshot("add_vertex_editor");
    // The press on the first point picks that vertex: the chain closes.
    window_click(pixel_of(corners[0]));
    EXPECT_EQ(mesh->vertex_count(), 3);
    EXPECT_EQ(mesh->edge_count(), 3);
    EXPECT_EQ(mesh->face_count(), 1);
    EXPECT_EQ(step_names(),
              (std::vector<std::string>{"add vertex", "add vertex", "add vertex", "link vertices"}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(near_vector(mesh->vertices()[i].pos, corners[i], 1e-4f)) << i;
    const mesh_arrays through_window = mesh_arrays::of(*mesh);

    undo_all();
    editor->end_chain();
    ASSERT_EQ(mesh->vertex_count(), 0);
    model_view::set_current_pos(vector());
    for (const vector& p : corners) {
        model_view::set_current_pos(twin->unproject(pixel_of(p), model_view::current_pos()));
        model_view_click_info info{twin.get(), nullptr, -1, false};
        editor->on_left_down(info);
    }
    model_view_click_info on_first{twin.get(), mesh, 0, false};
    editor->on_left_down(on_first);
    expect_same_mesh(through_window, mesh_arrays::of(*mesh));
}

TEST_F(topology_window_test, a_drag_on_a_selected_face_extrudes_it_along_the_drag)
{
    auto* editor = install<extrusion_editor>();
    editor->set_move_type(extrusion_move_type::along_drag);
    polygon_mesh* mesh = add_plane_grid(4);
    // Face 5 spans x, y in [-10, 0]; the press on its middle keeps it selected.
    mesh->select_element(mesh->face_id(5), true);
    const std::vector<screen_point> path{pixel_of(vector(-5, -5, 0)), pixel_of(vector(-2, -4, 0)),
                                         pixel_of(vector(2, -2, 0)), pixel_of(vector(5, 0, 0))};
    window_path(path, 0, -1, [this] { screenshot("extrusion_editor"); });
    EXPECT_EQ(mesh->vertex_count(), 29);
    EXPECT_EQ(mesh->face_count(), 20);
    EXPECT_EQ(step_names(), std::vector<std::string>{"extrusion"});
    EXPECT_TRUE(near_vector(editor->move_vector(), vector(10, 5, 0), 1e-4f));
    EXPECT_FALSE(history::instance().is_grouping());
    const mesh_arrays through_window = mesh_arrays::of(*mesh);

    undo_all();
    mesh->select_all_elements(false, all_elements);
    mesh->select_element(mesh->face_id(5), true);
    drag_along(*editor, *twin, path, 0, mesh, mesh->face_id(5));
    expect_same_mesh(through_window, mesh_arrays::of(*mesh));
}

TEST_F(topology_window_test, a_lost_mouse_capture_ends_the_extrusion_as_its_release_would)
{
    install<extrusion_editor>();
    polygon_mesh* mesh = add_plane_grid(4);
    mesh->select_element(mesh->face_id(5), true);
    const screen_point a = pixel_of(vector(-5, -5, 0));
    auto down = mouse(wxEVT_LEFT_DOWN, a, true, 0);
    window->on_mouse_down(down);
    for (int dx : {10, 20, 40}) {
        auto move = mouse(wxEVT_MOTION, screen_point(a.x + dx, a.y), true, 0);
        window->on_motion(move);
    }
    ASSERT_TRUE(history::instance().is_grouping());
    // The toolkit takes the capture away first, then reports it.
    if (window->HasCapture()) window->ReleaseMouse();
    wxMouseCaptureLostEvent lost;
    window->on_capture_lost(lost);
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(step_names(), std::vector<std::string>{"extrusion"});
    EXPECT_EQ(mesh->vertex_count(), 29);
}

TEST_F(topology_window_test, a_straight_knife_drag_in_the_view_cuts_the_column_it_crosses)
{
    auto* editor = install<knife_editor>();
    polygon_mesh* mesh = add_plane_grid(4);
    // From below the grid to above it along x = -15: the press hits nothing.
    const screen_point a = pixel_of(vector(-15, -25, 0)), b = pixel_of(vector(-15, 25, 0));
    window_drag(a, b, 0, -1, [this] { screenshot("knife_editor"); });
    EXPECT_EQ(mesh->vertex_count(), 30);
    EXPECT_EQ(mesh->edge_count(), 49);
    EXPECT_EQ(mesh->face_count(), 20);
    EXPECT_EQ(step_names(), std::vector<std::string>{"drag knife"});
    const mesh_arrays through_window = mesh_arrays::of(*mesh);

    undo_all();
    std::vector<screen_point> path{a};
    for (int i = 1; i <= 4; ++i) path.emplace_back(a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4);
    drag_along(*editor, *twin, path);
    expect_same_mesh(through_window, mesh_arrays::of(*mesh));
}

TEST_F(topology_window_test, a_right_click_in_the_view_merges_the_selected_points)
{
    auto* editor = install<merge_editor>();
    polygon_mesh* mesh = add_plane_grid(4);
    for (int i : {0, 1, 5, 6}) mesh->select_element(i, true);
    window_right_click(pixel_of(vector(30, 30, 0)));
    screenshot("merge_editor");
    EXPECT_EQ(mesh->vertex_count(), 22);
    EXPECT_EQ(step_names(), std::vector<std::string>{"merge"});
    const mesh_arrays through_window = mesh_arrays::of(*mesh);

    undo_all();
    for (int i : {0, 1, 5, 6}) mesh->select_element(i, true);
    editor->on_right_click(*twin);
    expect_same_mesh(through_window, mesh_arrays::of(*mesh));
}

TEST_F(topology_window_test, a_lasso_drawn_in_the_view_selects_the_points_inside)
{
    auto* editor = install<advanced_selector>();
    model_editor_manager::instance().set_selectable_element(point_element);
    polygon_mesh* mesh = add_plane_grid(4);
    // From left of the grid: around x in [-25, 12], y in [-12, 12].
    const std::vector<screen_point> path{pixel_of(vector(-25, -12, 0)), pixel_of(vector(0, -12, 0)),
                                         pixel_of(vector(12, -12, 0)), pixel_of(vector(12, 12, 0)),
                                         pixel_of(vector(-25, 12, 0))};
    window_path(path, 0, -1, [this] { screenshot("advanced_selector"); });
    const std::vector<int> through_window = selected_indices(mesh->vertices());
    EXPECT_EQ(through_window, (std::vector<int>{5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18}));
    EXPECT_EQ(history::instance().count(), 0);

    mesh->select_all_elements(false, all_elements);
    drag_along(*editor, *twin, path);
    EXPECT_EQ(selected_indices(mesh->vertices()), through_window);

    // A trace along the top row, pressed with Shift beside the grid so that the press
    // keeps the lasso's selection: 12 pixels (3 units) around the row's five points.
    editor->set_select_type(advanced_select_type::trace);
    editor->set_trace_radius(12);
    window_drag(pixel_of(vector(-25, 20, 0)), pixel_of(vector(25, 20, 0)), mouse_drag_tracker::shift_key, -1,
                [this] { screenshot("advanced_selector_trace"); });
    EXPECT_EQ(count_selected(mesh->vertices()), 12 + 5);
}

} // namespace
} // namespace pelarn::test
