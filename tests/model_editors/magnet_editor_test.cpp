// The magnet: its falloffs, drags in element and model mode against hand-computed
// weights, the modifier drags that move only the handle or set the range, and the
// values it refuses.
#include "model_editors/magnet_editor.h"

#include <cmath>
#include <sstream>

#include "core/document.h"
#include "core/history.h"
#include "core/recording_model_view_drawing.h"
#include "model_editors/editor_test_fixture.h"
#include "models/model.h"
#include "models/model_selection_operations.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Drives a tool that moves points or whole models by a weight falling from 1 at its centre to 0 at
// its range. Most tests install the editor, add a grid mesh, place the centre and range, then send
// a drag in window pixels and compare the resulting positions with hand-computed ones. The
// modifier number picks what a drag does: 0 moves geometry, 2 moves the handle and 3 sets the
// range. Only the geometry drags are expected to leave an undo step, so the history count is
// checked along with the positions.
class magnet_editor_test : public editor_test {
protected:
    // In this view one pixel is one world unit, and window y grows downwards while world y grows
    // upwards.
    std::unique_ptr<model_view> view = axis_view();
};

TEST_F(magnet_editor_test, the_falloffs_weigh_a_point_half_way_out)
{
    // Expected weight at half the range. 0.866025 is sqrt(1 - 0.5 * 0.5) and 0.133975 is 1 minus
    // that; normal and corn agree at this point, so it cannot tell them apart.
    struct falloff_case {
        magnet_type type;
        float half_way;
    };
    for (const falloff_case& c :
         {falloff_case{magnet_type::normal, 0.5f}, falloff_case{magnet_type::hemisphere, 0.866025f},
          falloff_case{magnet_type::corn, 0.5f}, falloff_case{magnet_type::pick, 0.133975f}}) {
        const magnet_falloff f = magnet_editor::falloff_function(c.type);
        EXPECT_NEAR(f(0.5f), c.half_way, 1e-5f) << static_cast<int>(c.type);
        EXPECT_NEAR(f(0.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(f(1.0f), 0.0f, 1e-6f);
    }
    EXPECT_THROW_MESSAGE(magnet_editor::falloff_function(static_cast<magnet_type>(4)), std::logic_error,
                         "invalid magnet type");
}

// One parameter set; the name becomes the test's suffix, so it must be unique and hold only
// letters, digits and underscores.
struct magnet_case {
    const char* name;
    bool selection_only;
    bool perspective;
};

class magnet_element_drag_test : public editor_test, public ::testing::WithParamInterface<magnet_case> {};

TEST_P(magnet_element_drag_test, moves_points_in_range_by_their_weight_as_one_step)
{
    const magnet_case& c = GetParam();
    auto* editor = install<magnet_editor>();
    auto v = c.perspective ? perspective_view() : axis_view();
    polygon_mesh* mesh = add_grid_mesh();
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    mesh->set_select(true);
    // Placed after the selection, because selecting moves the handle to the selected points and
    // would overwrite this centre.
    editor->set_pos(vector(0, 0, 0));
    editor->set_range(12.0f);
    editor->set_magnet_type(magnet_type::corn);
    editor->set_selection_only(c.selection_only);
    // Drops whatever the set-up recorded, so that the count of 1 below belongs to the drag alone.
    history::instance().clear();
    const std::vector<vector> before = positions(*mesh);
    // 20 pixels right: 20 units in the axis view, 4 in the perspective one.
    const screen_point from = c.perspective ? screen_point(200, 150) : screen_point(100, 50);
    drag(*editor, *v, from, screen_point(from.x + 20, from.y), 0, mesh, 0);
    const vector move(c.perspective ? 4.0f : 20.0f, 0, 0);
    EXPECT_TRUE(near_vector(editor->move(), move));
    for (int i = 0; i < 9; ++i) {
        const vertex& vx = mesh->vertices()[i];
        const float d = before[i].length();
        // A point must be inside the range and not fixed, and must also be selected when
        // selection_only is on.
        const bool reached = d < 12.0f && !vx.fix && (!c.selection_only || vx.select);
        // Weights come from the positions before the drag. A point 6 from the centre would get 1 -
        // 6 / 12 = 0.5 and so move 10 of the 20 units.
        const vector expected = reached ? before[i] + move * (1.0f - d / 12.0f) : before[i];
        EXPECT_TRUE(near_vector(vx.pos, expected)) << "vertex " << i;
    }
    // The handle travels with the drag.
    EXPECT_TRUE(near_vector(editor->pos(), move));
    EXPECT_EQ(history::instance().count(), 1);
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(same_bits(positions(*mesh), before));
}

INSTANTIATE_TEST_SUITE_P(drags, magnet_element_drag_test,
                         ::testing::Values(magnet_case{"all_points_in_range", false, false},
                                           magnet_case{"selected_points_only", true, false},
                                           magnet_case{"perspective", false, true}),
                         [](const ::testing::TestParamInfo<magnet_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(magnet_editor_test, a_model_drag_moves_each_model_by_the_weight_of_its_centre)
{
    auto* editor = install<magnet_editor>();
    polygon_mesh* near_one = add_grid_mesh();
    polygon_mesh* far_one = add_grid_mesh();
    matrix away;
    away.translate(vector(300, 0, 0));
    // Puts this model 250 from the magnet at x = 50, well past the range of 100, so it has to stay
    // although it is selected too.
    far_one->set_transform_matrix(away);
    near_one->set_select(true);
    far_one->set_select(true);
    editor->set_pos(vector(50, 0, 0));
    editor->set_range(100.0f);
    editor->set_magnet_type(magnet_type::corn);
    history::instance().clear();
    drag(*editor, *view, screen_point(100, 50), screen_point(140, 50), 0, near_one, 0);
    // The near model's centre is 50 from the magnet: half of the 40-unit move.
    EXPECT_TRUE(near_vector(near_one->globalization_matrix() * vector(), vector(20, 0, 0)));
    EXPECT_TRUE(near_vector(far_one->globalization_matrix() * vector(), vector(300, 0, 0)));
    EXPECT_EQ(history::instance().count(), 1);
    history::instance().undo();
    EXPECT_EQ(near_one->globalization_matrix(), matrix());
}

TEST_F(magnet_editor_test, a_range_of_zero_moves_nothing_in_either_mode)
{
    auto* editor = install<magnet_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    editor->set_pos(vector());
    // A Ctrl+Shift drag that ends where it started leaves the range at 0.
    drag(*editor, *view, screen_point(100, 50), screen_point(100, 50), 3, mesh, 0);
    EXPECT_EQ(editor->range(), 0.0f);
    const std::vector<vector> before = positions(*mesh);
    // Both modes are tried because they weigh different things, model centres and single points.
    // With the magnet at the origin, dividing a zero distance by the zero range would give NaN.
    for (edit_mode mode : {edit_mode::models, edit_mode::elements}) {
        model_editor_manager::instance().set_edit_mode(mode);
        drag(*editor, *view, screen_point(100, 50), screen_point(130, 50), 0, mesh, 0);
        EXPECT_TRUE(same_bits(positions(*mesh), before));
        EXPECT_EQ(mesh->globalization_matrix(), matrix());
        for (const vertex& v : mesh->vertices()) EXPECT_TRUE(std::isfinite(v.pos.x));
    }
}

TEST_F(magnet_editor_test, a_ctrl_shift_drag_sets_the_range_from_the_distance_dragged)
{
    auto* editor = install<magnet_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    drag(*editor, *view, screen_point(100, 50), screen_point(130, 90), 3, mesh, 0);
    // 30 pixels across and 40 up give sqrt(900 + 1600) = 50.
    EXPECT_NEAR(editor->range(), 50.0f, 1e-4f);
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(magnet_editor_test, a_ctrl_drag_moves_only_the_handle_and_the_next_drag_starts_there)
{
    auto* editor = install<magnet_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    editor->set_pos(vector());
    history::instance().clear();
    const std::vector<vector> before = positions(*mesh);
    // The press lands on the handle's x part, so of the movement 10 right and 20 up only the 10
    // along x counts.
    drag(*editor, *view, screen_point(180, 50), screen_point(190, 30), 2, &editor->handle(), xyz_handle::x_part);
    EXPECT_TRUE(near_vector(editor->pos(), vector(10, 0, 0)));
    EXPECT_TRUE(same_bits(positions(*mesh), before));
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(magnet_editor_test, the_handle_follows_the_selection_except_during_a_move)
{
    auto* editor = install<magnet_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    mesh->set_select(true);
    EXPECT_TRUE(near_vector(editor->pos(), vector(-5, -5, 0)));
    // The editor gets no call here; its handle must follow the selection change by itself.
    mesh->select_element(8, true);
    EXPECT_TRUE(near_vector(editor->pos(), selection_center()));
}

TEST_F(magnet_editor_test, an_unknown_type_is_refused_before_any_drag)
{
    auto* editor = install<magnet_editor>();
    // A valid type is set first, so the last check shows that the refused call left it in place.
    editor->set_magnet_type(magnet_type::pick);
    EXPECT_THROW_MESSAGE(editor->set_magnet_type(static_cast<magnet_type>(7)), std::logic_error,
                         "invalid magnet type");
    EXPECT_EQ(editor->magnet_type(), magnet_type::pick);
}

TEST_F(magnet_editor_test, the_range_drag_draws_a_circle_of_the_range_around_the_centre)
{
    auto* editor = install<magnet_editor>();
    polygon_mesh* mesh = add_grid_mesh();
    mesh->set_select(true);
    editor->set_pos(vector());
    // The drag is stepped by hand because the circle has to be drawn between the begin and the end
    // of the drag.
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = screen_point(100, 50);
    t.modifiers = 3;
    view->set_pressed(mesh, 0);
    editor->on_drag_begin(*view);
    // 30 pixels up make the range 30, the radius expected below.
    t.current = screen_point(100, 20);
    editor->on_drag(*view);
    recording_model_view_drawing d(false, view.get());
    editor->draw(d);
    int loop_points = 0;
    // Only vertices between a line loop's begin and its end are counted, so other shapes drawn in
    // the same pass do not disturb the result.
    bool in_loop = false;
    for (const std::string& call : d.calls) {
        if (call == "begin " + std::to_string(model_view_drawing::line_loop)) in_loop = true;
        if (call == "end") in_loop = false;
        if (in_loop && call.rfind("vertex", 0) == 0) {
            ++loop_points;
            // Skips the six letters of "vertex" and the space after them, leaving the three
            // coordinates.
            std::istringstream in(call.substr(7));
            vector p;
            in >> p.x >> p.y >> p.z;
            // The centre is the origin, so a point's length is its distance from the centre.
            EXPECT_NEAR(p.length(), 30.0f, 1.5f);
        }
    }
    EXPECT_EQ(loop_points, magnet_editor::range_circle_points);
    editor->on_drag_end(*view);
}

} // namespace
} // namespace pelarn::test
