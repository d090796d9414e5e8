// One real drag per tool through a GL model view under Xvfb (the clay brush, the
// weight painter, the joint rotation and scale editors, inverse kinematics and the
// UV projector): synthetic mouse events go through the view's picking and dispatch
// and must give what the same drag gives through the headless view geometry, as one
// undo step. Screenshots of each tool at work are written when PELARN_SCREENSHOT_DIR
// is set.
#include <cstring>
#include <functional>

#include "core/document.h"
#include "core/history.h"
#include "model_editors/clay_editor.h"
#include "model_editors/editor_scene_fixture.h"
#include "model_editors/ik_editor.h"
#include "model_editors/joint_rotation_editor.h"
#include "model_editors/joint_scale_editor.h"
#include "model_editors/skin_weight_painter.h"
#include "model_editors/uv_map_editor.h"
#include "model_editors/window_view_fixture.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/polygon_mesh.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"
#include "models/skin/skin_table.h"

namespace pelarn::test {
namespace {

class tool_window_drag_test : public window_view_test {
protected:
    // The state a drag changes, as exact numbers.
    using snapshot = std::function<std::vector<float>()>;

    // Runs the drag through the window (taking a screenshot named `shot` before the
    // release), checks it is one undo step that restores the state bit for bit, then
    // runs it through the headless twin with what the window picked; both results
    // must agree within `tolerance`. Returns the window's result.
    std::vector<float> compare(model_editor& editor, screen_point a, screen_point b, const snapshot& state,
                               object* expected_pick, int expected_part, const char* shot, int steps = 4,
                               float tolerance = 1e-4f, const std::function<void()>& restart = {})
    {
        const std::vector<float> before = state();
        object* picked = nullptr;
        int part = -1;
        window->hit_test_by_opengl(a, picked, part);
        EXPECT_EQ(picked, expected_pick);
        EXPECT_EQ(part, expected_part);
        std::vector<screen_point> path{a};
        for (int i = 1; i <= steps; ++i) path.emplace_back(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
        window_path(path, 0, -1, [&] { screenshot(shot); });
        const std::vector<float> through_window = state();
        EXPECT_NE(through_window, before);
        EXPECT_EQ(history::instance().count(), 1);
        EXPECT_FALSE(history::instance().is_grouping());
        EXPECT_TRUE(history::instance().undo());
        const std::vector<float> undone = state();
        EXPECT_TRUE(undone.size() == before.size() &&
                    std::memcmp(undone.data(), before.data(), before.size() * sizeof(float)) == 0);
        history::instance().clear();
        if (restart) restart();
        drag(editor, *twin, a, b, 0, picked, part, steps);
        const std::vector<float> headless = state();
        EXPECT_EQ(headless.size(), through_window.size());
        for (std::size_t i = 0; i < headless.size() && i < through_window.size(); ++i)
            EXPECT_NEAR(through_window[i], headless[i], tolerance) << "value " << i;
        return through_window;
    }

    static snapshot mesh_positions(const polygon_mesh* m)
    {
        return [m] {
            std::vector<float> v;
            for (const vertex& p : m->vertices()) v.insert(v.end(), {p.pos.x, p.pos.y, p.pos.z});
            return v;
        };
    }
    static snapshot joint_positions(const skeleton* s)
    {
        return [s] {
            std::vector<float> v;
            for (const joint* j : s->joints()) {
                const vector p = j->pos();
                const trs_transform& t = j->transform();
                v.insert(v.end(), {p.x, p.y, p.z, t.rotation.w, t.rotation.v.x, t.rotation.v.y, t.rotation.v.z,
                                   t.scale.x, t.scale.y, t.scale.z});
            }
            return v;
        };
    }
};

TEST_F(tool_window_drag_test, a_clay_stroke_raises_the_vertices_under_the_brush)
{
    polygon_mesh* mesh = add_square_grid(4, 10.0f);
    mesh->set_select(true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    auto* clay = install<clay_editor>();
    clay->set_clay_type(clay_type::along_eye);
    clay->set_brush_size(40);
    history::instance().clear();
    // From the vertex (-10, 0) to (10, 0): 40 pixels each way at four per unit.
    const std::vector<float> result = compare(*clay, pixel_of(vector(-10, 0, 0)), pixel_of(vector(10, 0, 0)),
                                              mesh_positions(mesh), mesh, grid_index(4, 10.0f, -10, 0), "clay");
    // The centre vertex lies on the stroke: the full move towards the viewer.
    EXPECT_NEAR(result[3 * 12 + 2], 10.0f, 1e-4f);
    // The corners lie 40 pixels or more from it: untouched.
    EXPECT_EQ(result[2], 0.0f);
}

TEST_F(tool_window_drag_test, a_weight_paint_stroke_paints_the_target_joint)
{
    skeleton* bones = add_joint_chain({vector(0, -20, 0), vector(0, 20, 0)});
    polygon_mesh* mesh = add_square_grid(4, 10.0f);
    mesh->set_bound_skeleton(bones);
    mesh->set_select(true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    auto* painter = install<skin_weight_painter>();
    const int tip = bones->joints()[1]->id();
    painter->set_target(bones, tip);
    painter->set_brush_size(40);
    history::instance().clear();
    const snapshot weights = [mesh, tip] { return mesh->skin_table().weights(tip); };
    const std::vector<float> result = compare(*painter, pixel_of(vector(-10, 0, 0)), pixel_of(vector(10, 0, 0)),
                                              weights, mesh, grid_index(4, 10.0f, -10, 0), "skin_weight_painter");
    EXPECT_GT(result[12], 0.0f);
    EXPECT_EQ(result[0], 0.0f);
    for (std::size_t i = 0; i < result.size(); ++i)
        EXPECT_NEAR(result[i] + mesh->skin_table().weight(static_cast<int>(i), bones->joints()[0]->id()), 1.0f,
                    1e-6f);
}

class joint_window_test : public tool_window_drag_test {
protected:
    void SetUp() override
    {
        tool_window_drag_test::SetUp();
        bones = add_joint_chain({vector(0, 0, 0), vector(0, 10, 0), vector(0, 20, 0)});
        bones->set_select(true);
        history::instance().clear();
    }
    skeleton* bones = nullptr;
};

TEST_F(joint_window_test, a_joint_rotation_drag_from_the_handle_centre_turns_about_the_view_axis)
{
    bones->select_element(bones->joints()[1]->id(), true);
    auto* editor = install<joint_rotation_editor>();
    history::instance().clear();
    // 90 degrees: 90 pixels to the right from the handle's centre on the middle joint.
    const screen_point a = pixel_of(vector(0, 10, 0));
    compare(*editor, a, screen_point(a.x + 90, a.y), joint_positions(bones), &editor->handle(),
            xyz_handle::center_part, "joint_rotation");
    EXPECT_TRUE(near_vector(bones->joints()[2]->pos(), vector(10, 10, 0), 1e-3f));
}

TEST_F(joint_window_test, a_joint_scale_drag_from_the_y_tip_doubles_along_y)
{
    bones->select_element(bones->joints()[1]->id(), true);
    auto* editor = install<joint_scale_editor>();
    history::instance().clear();
    // The y tip stands 0.8 of the handle's 20 units above the joint.
    const screen_point a = pixel_of(vector(0, 26, 0));
    compare(*editor, a, screen_point(a.x + 100, a.y), joint_positions(bones), &editor->handle(), xyz_handle::y_part,
            "joint_scale");
    EXPECT_TRUE(near_vector(bones->joints()[2]->pos(), vector(0, 30, 0), 1e-3f));
}

TEST_F(joint_window_test, an_ik_drag_brings_the_tip_to_a_reachable_goal)
{
    bones->set_select(false);
    bones->select_element(bones->joints()[2]->id(), true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    auto* ik = install<ik_editor>();
    ik->set_ancestor_depth(1);
    history::instance().clear();
    // From the tip's handle centre to (10, 10, 0), in twenty motion steps.
    compare(*ik, pixel_of(vector(0, 20, 0)), pixel_of(vector(10, 10, 0)), joint_positions(bones), &ik->handle(),
            xyz_handle::center_part, "ik", 20);
    EXPECT_LE((bones->joints()[2]->pos() - vector(10, 10, 0)).length(), 0.01f);
}

TEST_F(joint_window_test, losing_the_mouse_during_an_ik_drag_closes_the_skeleton_and_the_group)
{
    bones->select_element(bones->joints()[2]->id(), true);
    model_editor_manager::instance().set_edit_mode(edit_mode::elements);
    auto* ik = install<ik_editor>();
    history::instance().clear();
    const screen_point a = pixel_of(vector(0, 20, 0));
    auto down = mouse(wxEVT_LEFT_DOWN, a, true, 0);
    window->on_mouse_down(down);
    auto move = mouse(wxEVT_MOTION, screen_point(a.x + 20, a.y + 20), true, 0);
    window->on_motion(move);
    window->on_motion(move);
    ASSERT_TRUE(bones->is_joint_editing());
    // The joint is deselected meanwhile (a script), then a dialog takes the mouse.
    bones->select_element(bones->joints()[2]->id(), false);
    wxMouseCaptureLostEvent lost(window->GetId());
    lost.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(bones->is_joint_editing());
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(history::instance().count(), 1);
    // The next drag begins as usual.
    bones->select_element(bones->joints()[2]->id(), true);
    window_drag(a, screen_point(a.x + 20, a.y + 20), 0);
    EXPECT_EQ(history::instance().count(), 2);
    EXPECT_FALSE(bones->is_joint_editing());
    (void)ik;
}

TEST_F(tool_window_drag_test, a_uv_projector_drag_on_the_x_tip_moves_it_along_x)
{
    polygon_mesh* mesh = add_square_grid(2, 250.0f);
    mesh->set_select(true);
    auto* editor = install<uv_map_editor>();
    // A projector 20 units across, so its handle fits the view.
    matrix small;
    small.equally_scale(10.0f);
    editor->set_projector_matrix(small);
    history::instance().clear();
    const snapshot projector = [editor] {
        const matrix m = editor->projector_matrix();
        return std::vector<float>(m.data(), m.data() + 16);
    };
    // The handle's x tip is 16 units out; 40 pixels right and 20 up move 10 along x.
    const screen_point a = pixel_of(vector(16, 0, 0));
    window_drag(a, screen_point(a.x + 40, a.y - 20), 0, -1, [&] { screenshot("uv_map"); });
    const std::vector<float> through_window = projector();
    EXPECT_NEAR(editor->projector_matrix()(0, 3), 10.0f, 1e-4f);
    EXPECT_NEAR(editor->projector_matrix()(1, 3), 0.0f, 1e-4f);
    // Projector drags are no document change.
    EXPECT_EQ(history::instance().count(), 0);
    editor->set_projector_matrix(small);
    drag(*editor, *twin, a, screen_point(a.x + 40, a.y - 20), 0, &editor->handle(), xyz_handle::x_part);
    const std::vector<float> headless = projector();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(through_window[i], headless[i], 1e-4f) << i;
    // The cylinder of the projector, for the screenshot.
    editor->set_map_type(uv_map_type::cylinder);
    screenshot("uv_map_cylinder");
}

} // namespace
} // namespace pelarn::test
