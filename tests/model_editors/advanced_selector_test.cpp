// The advanced selector headless: a lasso, a trace stroke and clicks on an edge select
// exactly the expected elements of a grid; Ctrl alone unselects; a Ctrl+Shift trace
// drag only resizes; far pointer positions neither wrap the radius nor empty the
// circle; nothing acts in model mode and nothing is recorded.
#include <climits>

#include "core/history.h"
#include "model_editors/advanced_selector.h"
#include "model_editors/topology_editor_fixture.h"
#include "models/view/model_view_click_info.h"

namespace pelarn::test {
namespace {

class advanced_selector_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        editor = install<advanced_selector>();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        model_editor_manager::instance().set_selectable_element(point_element);
        view = axis_view();
        mesh = add_plane_grid(4);
    }

    void drag_through(const std::vector<screen_point>& path, int code = 0)
    {
        drag_along(*editor, *view, path, code);
    }

    void click_edge(int a, int b, int code = 0)
    {
        view->tracker().modifiers = code;
        model_view_click_info info{view.get(), mesh, mesh->edge_id(edge_between(*mesh, a, b)), false};
        editor->on_left_down(info);
        view->tracker().modifiers = 0;
    }

    // Vertex (column c, row r) of the 4 x 4 grid.
    static int at(int c, int r) { return 5 * r + c; }

    advanced_selector* editor = nullptr;
    std::unique_ptr<model_view> view;
    polygon_mesh* mesh = nullptr;
};

TEST_F(advanced_selector_test, a_lasso_selects_the_points_it_winds_around)
{
    // A square lasso over x, y in [-12, 12]: the nine inner vertices.
    drag_through({screen_point(88, 38), screen_point(112, 38), screen_point(112, 62), screen_point(88, 62)});
    std::vector<int> inner;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) inner.push_back(at(c, r));
    EXPECT_EQ(selected_indices(mesh->vertices()), inner);
    EXPECT_TRUE(editor->lasso().outline.empty());
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(advanced_selector_test, a_lasso_with_ctrl_alone_unselects_and_with_shift_alt_selects)
{
    mesh->select_all_elements(true, point_element);
    drag_through({screen_point(88, 38), screen_point(112, 38), screen_point(112, 62), screen_point(88, 62)},
                 mouse_drag_tracker::ctrl_key);
    EXPECT_EQ(count_selected(mesh->vertices()), 25 - 9);
    EXPECT_FALSE(mesh->vertices()[at(2, 2)].select);
    drag_through({screen_point(88, 38), screen_point(112, 38), screen_point(112, 62), screen_point(88, 62)},
                 mouse_drag_tracker::shift_key | mouse_drag_tracker::alt_key);
    EXPECT_EQ(count_selected(mesh->vertices()), 25);
}

TEST_F(advanced_selector_test, a_fast_trace_stroke_selects_the_whole_band_between_two_positions)
{
    editor->set_select_type(advanced_select_type::trace);
    editor->set_trace_radius(3);
    // The drag begins 1 pixel from the press, then one move of 39 pixels along y = 0:
    // the band between the two circles covers the row.
    drag_through({screen_point(80, 50), screen_point(81, 50), screen_point(120, 50)});
    EXPECT_EQ(selected_indices(mesh->vertices()), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(editor->circle_center(), screen_point(120, 50));
    // The first circle alone selects what lies under the press.
    mesh->select_all_elements(false, point_element);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = screen_point(90, 60);
    t.modifiers = 0;
    editor->on_drag_begin(*view);
    EXPECT_EQ(selected_indices(mesh->vertices()), std::vector<int>{at(1, 1)});
    editor->on_drag_end(*view);
}

TEST_F(advanced_selector_test, a_ctrl_shift_trace_drag_only_resizes_the_circle)
{
    editor->set_select_type(advanced_select_type::trace);
    std::vector<std::string> events;
    auto c = editor->property_changed.connect([&events](const property_event_args& e) { events.push_back(e.name()); });
    drag_through({screen_point(100, 50), screen_point(102, 53), screen_point(103, 54)},
                 mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key);
    // sqrt(13) truncates to 3, then the distance 5.
    EXPECT_EQ(editor->trace_radius(), 5);
    EXPECT_EQ(editor->circle_radius(), 5);
    EXPECT_EQ(events, (std::vector<std::string>{"trace_radius", "trace_radius"}));
    EXPECT_EQ(count_selected(mesh->vertices()), 0);
    c.disconnect();
}

TEST_F(advanced_selector_test, far_pointer_positions_saturate_the_radius_and_the_circle_still_holds_everything)
{
    editor->set_select_type(advanced_select_type::trace);
    drag_through({screen_point(INT_MIN, INT_MIN), screen_point(INT_MAX, INT_MAX)},
                 mouse_drag_tracker::ctrl_key | mouse_drag_tracker::shift_key);
    EXPECT_EQ(editor->trace_radius(), INT_MAX);
    EXPECT_EQ(advanced_selector::pixel_distance(screen_point(0, 0), screen_point(3, 4)), 5);
    // Circles and the band of that radius, taken in 32-bit ints, would wrap negative
    // and hold nothing.
    drag_through({screen_point(100, 50), screen_point(101, 50), screen_point(INT_MAX, INT_MIN)});
    EXPECT_EQ(count_selected(mesh->vertices()), 25);
}

TEST_F(advanced_selector_test, a_click_on_an_edge_selects_its_line_or_its_row_of_faces)
{
    model_editor_manager::instance().set_selectable_element(all_elements);
    editor->set_select_type(advanced_select_type::sequential_lines);
    EXPECT_FALSE(editor->takes_empty_clicks());
    click_edge(at(2, 1), at(2, 2));
    EXPECT_EQ(count_selected(mesh->edges()), 4);
    EXPECT_EQ(selected_indices(mesh->vertices()), (std::vector<int>{2, 7, 12, 17, 22}));
    EXPECT_EQ(count_selected(mesh->faces()), 0);
    // Ctrl alone takes the same line away.
    click_edge(at(2, 1), at(2, 2), mouse_drag_tracker::ctrl_key);
    EXPECT_EQ(count_selected(mesh->vertices()), 0);

    editor->set_select_type(advanced_select_type::sequential_planes);
    click_edge(at(2, 1), at(2, 2));
    EXPECT_EQ(selected_indices(mesh->faces()), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(count_selected(mesh->vertices()), 10);
    EXPECT_EQ(count_selected(mesh->edges()), 13);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(advanced_selector_test, nothing_acts_in_model_mode)
{
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    for (const advanced_select_type type : {advanced_select_type::lasso, advanced_select_type::trace}) {
        editor->set_select_type(type);
        mouse_drag_tracker& t = view->tracker();
        t.start = t.current = screen_point(80, 50);
        editor->on_drag_begin(*view);
        t.current = screen_point(120, 50);
        editor->on_drag(*view);
        recording_model_view_drawing d(false, view.get());
        editor->draw(d);
        EXPECT_TRUE(d.calls.empty());
        editor->on_drag_end(*view);
    }
    editor->set_select_type(advanced_select_type::sequential_lines);
    click_edge(at(2, 1), at(2, 2));
    EXPECT_EQ(count_selected(mesh->vertices()), 0);
    EXPECT_EQ(count_selected(mesh->edges()), 0);
}

TEST_F(advanced_selector_test, the_lasso_and_the_circle_are_drawn_in_the_dragged_view_only)
{
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(90, 40);
    t.modifiers = 0;
    editor->on_drag_begin(*view);
    t.current = screen_point(110, 40);
    editor->on_drag(*view);
    recording_model_view_drawing lasso(false, view.get());
    editor->draw(lasso);
    // Start, current at the begin, and the move: window (90, 40), (90, 40), (110, 40).
    const std::vector<vector> outline = drawn_vertices(lasso);
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_TRUE(near_vector(outline[2], vector(10, 10, 0)));
    auto other = axis_view();
    recording_model_view_drawing elsewhere(false, other.get());
    editor->draw(elsewhere);
    EXPECT_TRUE(elsewhere.calls.empty());
    editor->on_drag_end(*view);

    editor->set_select_type(advanced_select_type::trace);
    editor->set_trace_radius(10);
    t.start = t.current = screen_point(100, 50);
    editor->on_drag_begin(*view);
    recording_model_view_drawing circle(false, view.get());
    editor->draw(circle);
    const std::vector<vector> ring = drawn_vertices(circle);
    ASSERT_EQ(ring.size(), static_cast<std::size_t>(advanced_selector::circle_points));
    // Vertex 0 at angle 0; vertex 8 a quarter turn on (window y down is world y down),
    // where the single-precision cosine is a hair below 0 and the pixel truncates to 99.
    EXPECT_TRUE(near_vector(ring[0], vector(10, 0, 0)));
    EXPECT_TRUE(near_vector(ring[8], vector(-1, -10, 0)));
    editor->on_drag_end(*view);
    recording_model_view_drawing after(false, view.get());
    editor->draw(after);
    EXPECT_TRUE(after.calls.empty());
}

TEST_F(advanced_selector_test, next_mode_cycles_the_four_types_and_reports_the_mode)
{
    std::vector<std::string> events;
    auto c = editor->property_changed.connect([&events](const property_event_args& e) { events.push_back(e.name()); });
    editor->set_select_type(advanced_select_type::sequential_planes);
    editor->next_mode();
    EXPECT_EQ(editor->select_type(), advanced_select_type::lasso);
    EXPECT_EQ(events, (std::vector<std::string>{"select_type", "mode", "select_type", "mode"}));
    EXPECT_TRUE(editor->takes_empty_clicks());
    c.disconnect();
}

} // namespace
} // namespace pelarn::test
