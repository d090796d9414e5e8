// One real drag per editor through a GL model view under Xvfb: synthetic mouse events
// on the canvas go through the view's picking and dispatch, and must give what the
// same drag gives through the headless view geometry. Screenshots of the views with
// each handle are written when PELARN_SCREENSHOT_DIR is set.
#include <functional>

#include "core/angle.h"
#include "core/history.h"
#include "model_editors/magnet_editor.h"
#include "model_editors/primitive_creator.h"
#include "model_editors/rotation_editor.h"
#include "model_editors/scale_editor.h"
#include "model_editors/translation_editor.h"
#include "model_editors/window_view_fixture.h"
#include "models/model.h"
#include "models/model_view_camera_impl.h"
#include "models/view/ui/model_view_window.h"
#include "support/gui_test_helpers.h"

namespace pelarn::test {
namespace {

class editor_window_drag_test : public window_view_test {
protected:
    void SetUp() override
    {
        window_view_test::SetUp();
        mesh = add_grid_mesh();
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        mesh->set_select(true);
        history::instance().clear();
    }

    // Runs the drag through the window, then undoes it and runs it through the
    // headless twin with what the window picked; both must agree and be one step.
    // `restart` puts the editor's own settings back between the two runs.
    void compare(model_editor& editor, screen_point a, screen_point b, int keys, object* expected_pick,
                 int expected_part, int held = -1, const std::function<void()>& restart = {})
    {
        if (held < 0) held = keys;
        const std::vector<vector> before = positions(*mesh);
        // What the window picks at the press, as the editor sees it during the drag.
        object* picked = nullptr;
        int part = -1;
        window->hit_test_by_opengl(a, picked, part);
        EXPECT_EQ(picked, expected_pick);
        EXPECT_EQ(part, expected_part);
        window_drag(a, b, keys, held);
        through_window = positions(*mesh);
        EXPECT_EQ(history::instance().count(), 1);
        EXPECT_FALSE(history::instance().is_suspended());
        ASSERT_TRUE(history::instance().undo());
        ASSERT_TRUE(same_bits(positions(*mesh), before));
        history::instance().clear();
        if (restart) restart();
        drag(editor, *twin, a, b, keys, picked, part, 4, held);
        const std::vector<vector> headless = positions(*mesh);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(near_vector(through_window[i], headless[i])) << "vertex " << i;
    }

    polygon_mesh* mesh = nullptr;
    std::vector<vector> through_window;
};

TEST_F(editor_window_drag_test, a_translation_drag_on_a_vertex_and_on_the_x_tip)
{
    auto* editor = install<translation_editor>();
    screenshot("translation");
    compare(*editor, pixel_of(vector(-10, -10, 0)), pixel_of(vector(0, -5, 0)), 0, mesh, 0);
    EXPECT_TRUE(near_vector(through_window[0], vector(0, -5, 0)));
    EXPECT_TRUE(near_vector(through_window[4], vector(0, 0, 0)));  // fixed
    history::instance().undo();
    // The x tip of the handle at the selection centre (-5, -5): 0.8 of 20 units out.
    compare(*editor, pixel_of(vector(11, -5, 0)), pixel_of(vector(21, 0, 0)), 0, &editor->handle(),
            xyz_handle::x_part);
    EXPECT_TRUE(near_vector(through_window[0], vector(0, -10, 0)));
}

TEST_F(editor_window_drag_test, a_rotation_drag_with_shift_steps_by_15_degrees)
{
    auto* editor = install<rotation_editor>();
    screenshot("rotation");
    const screen_point a = pixel_of(vector(-10, -10, 0));
    // 96 pixels right with Shift held during the drag (a Shift press would toggle the
    // vertex): 90 degrees about -z through (-5, -5).
    compare(*editor, a, screen_point(a.x + 96, a.y), 0, mesh, 0, mouse_drag_tracker::shift_key);
    EXPECT_TRUE(near_vector(through_window[0], vector(-10, 0, 0)));
}

TEST_F(editor_window_drag_test, a_scale_drag_from_the_x_tip_doubles_along_x)
{
    auto* editor = install<scale_editor>();
    screenshot("scale");
    const screen_point a = pixel_of(vector(11, -5, 0));
    compare(*editor, a, screen_point(a.x + 100, a.y), 0, &editor->handle(), xyz_handle::x_part);
    EXPECT_TRUE(near_vector(through_window[1], vector(5, -10, 0)));
}

TEST_F(editor_window_drag_test, a_magnet_drag_weighs_the_points_around_the_centre)
{
    auto* editor = install<magnet_editor>();
    editor->set_pos(vector());
    editor->set_range(12.0f);
    editor->set_magnet_type(magnet_type::corn);
    const screen_point a = pixel_of(vector(-10, -10, 0));
    compare(*editor, a, screen_point(a.x + 80, a.y), 0, mesh, 0, -1, [editor] { editor->set_pos(vector()); });
    // Vertex 1 at distance 10: a sixth of the 20-unit move.
    EXPECT_TRUE(near_vector(through_window[1], vector(20.0f / 6.0f, -10, 0), 1e-4f));
}

TEST_F(editor_window_drag_test, a_primitive_drag_on_the_handle_moves_the_preview_then_creates)
{
    auto* creator = install<primitive_creator>();
    creator->set_size(vector(40, 40, 40));
    creator->set_divx(4);
    creator->set_divz(4);
    screenshot("primitive_creator");
    const screen_point a = pixel_of(vector(16, 0, 0));
    window_drag(a, screen_point(a.x + 40, a.y - 20), 0);
    // The first move begins the drag: three steps of 10 pixels move along x only.
    EXPECT_TRUE(near_vector(creator->pos(), vector(7.5f, 0, 0)));
    const vector through_view = creator->pos();
    creator->set_pos(vector());
    drag(*creator, *twin, a, screen_point(a.x + 40, a.y - 20), 0, &creator->handle(), xyz_handle::x_part);
    EXPECT_EQ(creator->pos(), through_view);
    history::instance().clear();
    creator->create_primitive(true, true, true);
    EXPECT_EQ(history::instance().count(), 1);
    // The preview of a box seen in perspective, for the screenshot.
    creator->set_primitive_type(primitive_type::box);
    creator->set_divy(3);
    creator->set_pos(vector(0, 30, 0));
    window->set_type(model_view_type::perspective);
    window->own_camera().set_pos(vector(120, 100, 160));
    window->own_camera().set_focus(vector(0, 10, 0));
    screenshot("primitive_creator_perspective");
}

TEST_F(editor_window_drag_test, a_ctrl_alt_drag_turns_the_handle_and_its_menu_resets_it)
{
    auto* editor = install<rotation_editor>();
    const std::vector<vector> before = positions(*mesh);
    // The handle's centre at (-5, -5): a Ctrl+Alt drag of 30 pixels to the right turns
    // it by 30 degrees about the view direction and leaves the scene and the history.
    const screen_point a = pixel_of(vector(-5, -5, 0));
    window_drag(a, screen_point(a.x + 30, a.y), mouse_drag_tracker::ctrl_key | mouse_drag_tracker::alt_key);
    EXPECT_TRUE(near_vector(editor->handle().axis(0), vector(std::cos(to_radians(30.0f)),
                                                             -std::sin(to_radians(30.0f)), 0)));
    EXPECT_TRUE(same_bits(positions(*mesh), before));
    EXPECT_EQ(history::instance().count(), 0);
    // The menu command reaches the current editor through the view.
    wxCommandEvent chosen(wxEVT_MENU, xyz_handle::default_direction_id);
    window->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(editor->handle().matrix(), matrix());
}

} // namespace
} // namespace pelarn::test
