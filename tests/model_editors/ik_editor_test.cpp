// The inverse kinematics editor driven headless through the front view (window
// x = 100 + x, y = 50 - y): a drag brings a reachable target within 0.01, is one
// undo step restoring the skeleton bit for bit, and always closes what it opened,
// also when the selection changes during the drag; the handle turn, the mode rule,
// the depth setter and the panel's one-shot move.
#include "core/document.h"
#include "core/history.h"
#include "core/mouse_drag_tracker.h"
#include "model_editors/editor_scene_fixture.h"
#include "model_editors/editor_test_fixture.h"
#include "model_editors/ik_editor.h"
#include "models/model.h"
#include "models/root_model.h"
#include "models/skeleton/joint.h"
#include "models/skeleton/skeleton.h"

namespace pelarn::test {
namespace {

class ik_editor_test : public editor_test {
protected:
    void SetUp() override
    {
        editor_test::SetUp();
        view = axis_view();
        bones = add_joint_chain({vector(0, 0, 0), vector(0, 10, 0), vector(0, 20, 0)});
        tip_id = bones->joints()[2]->id();
        // The joint is selected; the skeleton itself is not.
        bones->select_element(tip_id, true);
        model_editor_manager::instance().set_edit_mode(edit_mode::elements);
        ik = install<ik_editor>();
        history::instance().clear();
    }

    vector tip() const { return bones->find_joint(tip_id)->pos(); }

    std::unique_ptr<model_view> view;
    skeleton* bones = nullptr;
    int tip_id = -1;
    ik_editor* ik = nullptr;
};

TEST_F(ik_editor_test, activation_puts_the_goal_on_the_first_selected_joint)
{
    EXPECT_EQ(ik->find_target_joint(), bones->find_joint(tip_id));
    EXPECT_EQ(ik->current_pos(), vector(0, 20, 0));
}

TEST_F(ik_editor_test, a_drag_brings_a_reachable_target_within_a_hundredth)
{
    const std::vector<trs_transform> before = joint_transforms(*bones);
    // Only the middle joint turns; the goal (10, 10, 0) lies on the circle its child
    // can reach. From the tip's pixel (100, 30) by 10 right and 10 down, in twenty
    // motion steps as a hand would send them; each step solves again from the pose
    // the last one reached.
    ik->set_ancestor_depth(1);
    drag(*ik, *view, screen_point(100, 30), screen_point(110, 40), 0, bones, tip_id, 20);
    EXPECT_EQ(ik->start_pos(), vector(0, 20, 0));
    EXPECT_LE((tip() - vector(10, 10, 0)).length(), 0.01f);
    // The goal shows where the joint went.
    EXPECT_TRUE(near_vector(ik->current_pos(), tip()));
    EXPECT_EQ(bones->joints()[0]->transform(), before[0]);
    EXPECT_FALSE(bones->is_joint_editing());
    EXPECT_FALSE(history::instance().is_grouping());
    ASSERT_EQ(history::instance().count(), 1);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "inverse kinematics");
    ASSERT_TRUE(history::instance().undo());
    EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
}

TEST_F(ik_editor_test, a_drag_with_more_generations_turns_the_whole_chain_towards_the_goal)
{
    const std::vector<trs_transform> before = joint_transforms(*bones);
    drag(*ik, *view, screen_point(100, 30), screen_point(110, 40), 0, bones, tip_id, 20);
    // Both joints above the tip turned and brought it to (10, 10, 0), which only a
    // bent chain reaches; the root stays where it is and the bones keep their length.
    EXPECT_LE((tip() - vector(10, 10, 0)).length(), 0.01f);
    EXPECT_NEAR((bones->joints()[1]->pos() - bones->joints()[0]->pos()).length(), 10.0f, 1e-3f);
    EXPECT_NEAR((tip() - bones->joints()[1]->pos()).length(), 10.0f, 1e-3f);
    EXPECT_NE(bones->joints()[0]->transform(), before[0]);
    EXPECT_NE(bones->joints()[1]->transform(), before[1]);
    EXPECT_TRUE(near_vector(bones->joints()[0]->pos(), vector(0, 0, 0)));
    EXPECT_TRUE(near_vector(ik->current_pos(), tip()));
    EXPECT_EQ(history::instance().count(), 1);
}

TEST_F(ik_editor_test, a_bent_chain_reaches_the_goal_however_many_motion_steps_the_drag_sends)
{
    const std::vector<trs_transform> before = joint_transforms(*bones);
    // Each motion after the first solves from the pose the last one left; two motions
    // make the solver do the whole bend in one call. Goals off to both sides and near
    // the full reach, this one after steps that stretch the chain straight.
    struct drag_case {
        screen_point to;
        vector goal;
        int steps;
    };
    const drag_case cases[] = {
        {screen_point(110, 40), vector(10, 10, 0), 2},
        {screen_point(110, 40), vector(10, 10, 0), 10},
        {screen_point(88, 55), vector(-12, -5, 0), 10},
        {screen_point(105, 31), vector(5, 19, 0), 5},
    };
    for (const drag_case& c : cases) {
        drag(*ik, *view, screen_point(100, 30), c.to, 0, bones, tip_id, c.steps);
        EXPECT_LE((tip() - c.goal).length(), 0.01f) << c.goal.x << ' ' << c.goal.y << " in " << c.steps;
        EXPECT_TRUE(near_vector(bones->joints()[0]->pos(), vector(0, 0, 0)));
        ASSERT_TRUE(history::instance().undo());
        EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
    }
}

TEST_F(ik_editor_test, a_drag_along_the_handle_x_axis_moves_the_goal_along_it_only)
{
    drag(*ik, *view, screen_point(100, 30), screen_point(105, 40), 0, &ik->handle(), xyz_handle::x_part);
    // The goal (5, 20, 0) lies out of reach: the tip ends as near as the chain gets.
    EXPECT_TRUE(near_vector(ik->start_pos(), vector(0, 20, 0)));
    EXPECT_GT(tip().x, 0.0f);
    EXPECT_EQ(history::instance().count(), 1);
}

TEST_F(ik_editor_test, a_selection_change_during_the_drag_still_closes_the_skeleton_and_the_group)
{
    mouse_drag_tracker& t = view->tracker();
    t.start = t.current = t.previous = screen_point(100, 30);
    t.modifiers = 0;
    view->set_pressed(bones, tip_id);
    ik->on_drag_begin(*view);
    t.current = screen_point(110, 40);
    ik->on_drag(*view);
    ASSERT_TRUE(bones->is_joint_editing());
    // No joint is selected any more when the button comes up.
    bones->select_element(tip_id, false);
    ASSERT_EQ(ik->find_target_joint(), nullptr);
    ik->on_drag_end(*view);
    EXPECT_FALSE(bones->is_joint_editing());
    EXPECT_FALSE(history::instance().is_grouping());
    EXPECT_EQ(history::instance().count(), 1);
    // The next drag works.
    bones->select_element(tip_id, true);
    history::instance().clear();
    drag(*ik, *view, screen_point(100, 30), screen_point(110, 40), 0, bones, tip_id);
    EXPECT_EQ(history::instance().count(), 1);
    view->set_pressed(nullptr, -1);
}

TEST_F(ik_editor_test, a_ctrl_alt_drag_turns_only_the_handle)
{
    const std::vector<trs_transform> before = joint_transforms(*bones);
    drag(*ik, *view, screen_point(100, 30), screen_point(130, 30), mouse_drag_tracker::ctrl_key | mouse_drag_tracker::alt_key,
         &ik->handle(), xyz_handle::center_part);
    EXPECT_NE(ik->handle().matrix(), matrix());
    EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
    EXPECT_EQ(history::instance().count(), 0);
    EXPECT_FALSE(bones->is_joint_editing());
}

TEST_F(ik_editor_test, model_mode_drags_and_moves_do_nothing)
{
    model_editor_manager::instance().set_edit_mode(edit_mode::models);
    const std::vector<trs_transform> before = joint_transforms(*bones);
    drag(*ik, *view, screen_point(100, 30), screen_point(110, 40), 0, bones, tip_id);
    ik->set_current_pos(vector(10, 10, 0));
    ik->move_joint();
    EXPECT_TRUE(same_transform_bits(joint_transforms(*bones), before));
    EXPECT_EQ(history::instance().count(), 0);
}

TEST_F(ik_editor_test, move_solves_once_towards_the_goal_as_one_step)
{
    ik->set_ancestor_depth(1);
    ik->set_current_pos(vector(6, 18, 0));
    ik->move_joint();
    const float first = (tip() - vector(6, 18, 0)).length();
    EXPECT_LT(first, 0.1f);
    ASSERT_EQ(history::instance().count(), 1);
    EXPECT_EQ(history::instance().memento_at(0)->description(), "inverse kinematics");
    // The listener moved the goal onto the reached place; a second press from there
    // aims at the goal set again.
    ik->set_current_pos(vector(6, 18, 0));
    ik->move_joint();
    EXPECT_LE((tip() - vector(6, 18, 0)).length(), 0.01f);
    EXPECT_EQ(history::instance().count(), 2);
    EXPECT_FALSE(bones->is_joint_editing());
    // A skeleton already in an edit refuses; nothing stays open.
    bones->begin_joint_edit();
    EXPECT_THROW(ik->move_joint(), std::logic_error);
    bones->end_joint_edit(false);
    EXPECT_FALSE(history::instance().is_grouping());
}

TEST_F(ik_editor_test, the_depth_is_at_least_one)
{
    const struct {
        int typed, stored;
    } cases[] = {{0, 1}, {-3, 1}, {2, 2}, {25, 25}};
    for (const auto& c : cases) {
        ik->set_ancestor_depth(c.typed);
        EXPECT_EQ(ik->ancestor_depth(), c.stored) << c.typed;
    }
}

} // namespace
} // namespace pelarn::test
