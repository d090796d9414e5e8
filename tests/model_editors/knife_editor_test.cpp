// The knife headless: a straight drag, a drawn curve and a sequential click cut a grid
// into exactly the expected pieces, each as one undo step that takes the mesh back bit
// for bit; the stroke the models get, snapping, model mode and the mode stepping.
#include <cmath>

#include "core/history.h"
#include "model_editors/knife_editor.h"
#include "model_editors/topology_editor_fixture.h"
#include "models/view/model_view_click_info.h"

namespace pelarn::test {
namespace {

class knife_editor_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        editor = install<knife_editor>();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        view = axis_view();
        model_view::set_current_pos(vector());
    }

    // The drag along the path; the stroke the editor held just before the release is
    // kept in `last_stroke`.
    void drag_through(const std::vector<screen_point>& path)
    {
        drag_along(*editor, *view, path, 0, nullptr, -1, [this] { last_stroke = editor->stroke(); });
    }

    // The new vertices of a cut (those past the 25 of the 4 x 4 grid), sorted by x, then y.
    static std::vector<vector> cut_points(const polygon_mesh& mesh)
    {
        std::vector<vector> list(mesh.vertices().size() - 25);
        for (std::size_t i = 25; i < mesh.vertices().size(); ++i) list[i - 25] = mesh.vertices()[i].pos;
        std::sort(list.begin(), list.end(), [](const vector& a, const vector& b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        });
        return list;
    }

    knife_editor* editor = nullptr;
    std::unique_ptr<model_view> view;
    std::vector<screen_point> last_stroke;
};

TEST_F(knife_editor_test, a_straight_drag_cuts_the_column_it_crosses)
{
    polygon_mesh* mesh = add_plane_grid(4);
    const mesh_arrays before = mesh_arrays::of(*mesh);
    // The line x = -15 from y = -25 to y = 25 crosses the five edges of column 0.
    drag_through({screen_point(85, 75), screen_point(85, 60), screen_point(85, 40), screen_point(85, 25)});
    EXPECT_EQ(last_stroke, (std::vector<screen_point>{screen_point(85, 75), screen_point(85, 25)}));
    EXPECT_TRUE(editor->stroke().empty());
    EXPECT_EQ(mesh->vertex_count(), 30);
    EXPECT_EQ(mesh->edge_count(), 40 + 5 + 4);
    EXPECT_EQ(mesh->face_count(), 20);
    EXPECT_EQ(cut_points(*mesh), (std::vector<vector>{vector(-15, -20, 0), vector(-15, -10, 0), vector(-15, 0, 0),
                                                      vector(-15, 10, 0), vector(-15, 20, 0)}));
    EXPECT_EQ(step_names(), std::vector<std::string>{"drag knife"});
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before);
}

TEST_F(knife_editor_test, a_drawn_curve_cuts_every_face_it_passes_through)
{
    polygon_mesh* mesh = add_plane_grid(4);
    const mesh_arrays before = mesh_arrays::of(*mesh);
    editor->set_knife_type(knife_type::curve);
    // Up column 0 to y = 5, then right along y = 5 out of the grid; the point 1 pixel
    // after the press is skipped. Cut: the edges y = -20, -10, 0 of column 0, then
    // the vertical edges x = -10, 0, 10, 20 of row 2 (y from 0 to 10).
    drag_through({screen_point(85, 75), screen_point(85, 74), screen_point(85, 45), screen_point(125, 45)});
    EXPECT_EQ(last_stroke,
              (std::vector<screen_point>{screen_point(85, 75), screen_point(85, 45), screen_point(125, 45)}));
    // Five faces are cut across two opposite sides into two quads: one new edge each.
    // The corner face where the curve turns is cut at two adjacent sides: a triangle
    // and a pentagon, which becomes a quad and a triangle: two new edges.
    EXPECT_EQ(mesh->vertex_count(), 25 + 7);
    EXPECT_EQ(mesh->edge_count(), 40 + 7 + 5 + 2);
    EXPECT_EQ(mesh->face_count(), 16 + 5 + 2);
    int triangles = 0;
    for (const face& f : mesh->faces()) triangles += f.angle_count == 3 ? 1 : 0;
    EXPECT_EQ(triangles, 2);
    EXPECT_EQ(cut_points(*mesh),
              (std::vector<vector>{vector(-15, -20, 0), vector(-15, -10, 0), vector(-15, 0, 0), vector(-10, 5, 0),
                                   vector(0, 5, 0), vector(10, 5, 0), vector(20, 5, 0)}));
    EXPECT_EQ(step_names(), std::vector<std::string>{"drag knife"});
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before);
}

TEST_F(knife_editor_test, a_sequential_click_divides_the_row_of_faces_at_the_clicked_place)
{
    polygon_mesh* mesh = add_plane_grid(4);
    const mesh_arrays before = mesh_arrays::of(*mesh);
    editor->set_knife_type(knife_type::sequential);
    EXPECT_FALSE(editor->takes_empty_clicks());
    // The vertical edge from (0, -10) to (0, 0), clicked 3 below its top end.
    const int clicked = edge_between(*mesh, 7, 12);
    ASSERT_GE(clicked, 0);
    view->tracker().start = view->tracker().current = screen_point(100, 53);
    model_view_click_info info{view.get(), mesh, mesh->edge_id(clicked), false};
    editor->on_left_down(info);
    EXPECT_EQ(mesh->vertex_count(), 30);
    EXPECT_EQ(mesh->edge_count(), 40 + 5 + 4);
    EXPECT_EQ(mesh->face_count(), 20);
    EXPECT_EQ(cut_points(*mesh), (std::vector<vector>{vector(-20, -3, 0), vector(-10, -3, 0), vector(0, -3, 0),
                                                      vector(10, -3, 0), vector(20, -3, 0)}));
    EXPECT_EQ(step_names(), std::vector<std::string>{"sequential plane knife"});
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(mesh_arrays::of(*mesh) == before);
    // A click on nothing, or with a drag knife, cuts nothing.
    model_view_click_info empty{view.get(), nullptr, -1, false};
    editor->on_left_down(empty);
    editor->set_knife_type(knife_type::straight_line);
    editor->on_left_down(info);
    EXPECT_EQ(mesh->vertex_count(), 25);
}

TEST_F(knife_editor_test, a_release_without_a_move_hands_a_stroke_of_two_equal_points)
{
    add_plane_grid(4);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = screen_point(85, 75);
    editor->on_drag_begin(*view);
    EXPECT_EQ(editor->stroke(), (std::vector<screen_point>{screen_point(85, 75), screen_point(85, 75)}));
    editor->on_drag_end(*view);
    EXPECT_TRUE(editor->stroke().empty());
}

TEST_F(knife_editor_test, with_snapping_the_stroke_points_lie_on_projected_grid_points)
{
    add_plane_grid(4);
    model_editor_manager::instance().set_snapping(true);
    drag_through({screen_point(83, 77), screen_point(86, 40), screen_point(87, 24)});
    // Grid points every 10 units: (-20, -30) and (-10, 30) in world, at these pixels.
    EXPECT_EQ(last_stroke, (std::vector<screen_point>{screen_point(80, 80), screen_point(90, 20)}));
}

TEST_F(knife_editor_test, in_model_mode_a_drag_cuts_nothing_and_draws_nothing)
{
    polygon_mesh* mesh = add_plane_grid(4);
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = screen_point(85, 75);
    editor->on_drag_begin(*view);
    t.current = screen_point(85, 25);
    editor->on_drag(*view);
    // Collected all the same.
    EXPECT_EQ(editor->stroke().size(), 2u);
    recording_model_view_drawing d(false, view.get());
    editor->draw(d);
    EXPECT_TRUE(d.calls.empty());
    editor->on_drag_end(*view);
    EXPECT_EQ(mesh->vertex_count(), 25);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(knife_editor_test, the_stroke_is_drawn_only_in_the_view_dragged_in)
{
    add_plane_grid(4);
    editor->set_knife_type(knife_type::curve);
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = screen_point(85, 75);
    editor->on_drag_begin(*view);
    t.current = screen_point(95, 65);
    editor->on_drag(*view);
    recording_model_view_drawing d(false, view.get());
    editor->draw(d);
    // Window (85, 75) and (95, 65) are world (-15, -25) and (-5, -15).
    const std::vector<vector> drawn = drawn_vertices(d);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(near_vector(drawn[0], vector(-15, -25, 0)));
    EXPECT_TRUE(near_vector(drawn[1], vector(-5, -15, 0)));
    auto other = axis_view();
    recording_model_view_drawing elsewhere(false, other.get());
    editor->draw(elsewhere);
    EXPECT_TRUE(elsewhere.calls.empty());
    editor->on_drag_end(*view);
}

TEST_F(knife_editor_test, next_mode_cycles_the_three_types_and_reports_the_mode)
{
    std::vector<std::string> events;
    auto c = editor->property_changed.connect([&events](const property_event_args& e) { events.push_back(e.name()); });
    std::vector<wxString> helps;
    for (int i = 0; i < 3; ++i) {
        helps.push_back(editor->help_text());
        editor->next_mode();
    }
    EXPECT_EQ(editor->knife_type(), knife_type::straight_line);
    EXPECT_EQ(events, (std::vector<std::string>{"knife_type", "mode", "knife_type", "mode", "knife_type", "mode"}));
    EXPECT_NE(helps[0], helps[1]);
    EXPECT_NE(helps[1], helps[2]);
    c.disconnect();
}

} // namespace
} // namespace pelarn::test
