// The skeleton's faces towards the view and the tools: drawing through the drawing
// context, picking, deleting, moving, adding and linking joints, the knife,
// composing and dividing, and the refusals of a bound skeleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/recording_model_view_drawing.h"
#include "models/model_drawing_colors.h"
#include "models/model_edit_mode.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skeleton/skeleton_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Runs a skeleton's editing operations on small joint trees and compares the outcome with exact
// expected values. Joints are looked up by id, and ids follow creation order from 0, so a chain of
// three has ids 0, 1 and 2. Drawing is checked as text: the recorder keeps its calls as strings,
// which are counted or compared in order. Edits are checked through joint positions and parents,
// the number of undo steps and the collected messages. Where a step count matters, the history is
// usually cleared after the setup so that only the operation under test is counted.
int count_of(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

using skeleton_editing_test = skeleton_test;

TEST_F(skeleton_editing_test, drawing_shows_each_joint_its_bones_and_axes)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 1000, 0}});
    // The size is both the axis length and the sphere radius, so whole numbers come out: the
    // cone's apex lies at 1000 - 10 = 990 on the Y axis.
    s->set_draw_joint_size(10.0f);
    recording_model_view_drawing d;
    s->draw(d);
    const std::vector<std::string>& c = d.calls;
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], "enable_depth_test 0");
    EXPECT_EQ(c[1], "set_layer 3");
    // The expected text holds the skeleton's address as an object pointer. The cast to object
    // comes before the one to void because a base subobject may have another address than the
    // whole object. The trailing 1 is the child joint's id.
    std::ostringstream element;
    element << "set_drawn_element " << static_cast<const void*>(static_cast<object*>(s)) << ' ' << 1;
    EXPECT_EQ(count_of(c, element.str()), 1);
    // Unselected: every part in the unselected model colour.
    recording_model_view_drawing colour;
    // Recording the colour on a second recorder gives the exact text of that call, so the test
    // does not depend on how a colour is formatted.
    colour.set_color(unselected_model_color());
    EXPECT_EQ(count_of(c, colour.calls[0]), 2);
    // Two joints: three circles each; one bone: the cone's base loop.
    EXPECT_EQ(count_of(c, "begin 2"), 3 * 2 + 1);
    // The wider line is set once for each joint's axes, and there are two joints.
    EXPECT_EQ(count_of(c, "set_line_width 2"), 2);
    // The first joint's axes, size units long, in its own colour while unselected.
    const auto axes = std::find(c.begin(), c.end(), "set_line_width 2");
    ASSERT_LT(std::distance(axes, c.end()), static_cast<long>(c.size()));
    // The ten calls are one axes block: three segments of two vertices, all starting at the
    // joint's origin and ending 10 units out on X, Y and Z, and then the line width put back to 1.
    EXPECT_EQ(std::vector<std::string>(axes, axes + 10),
              (std::vector<std::string>{"set_line_width 2", "begin 1", "vertex 0 0 0", "vertex 10 0 0", "vertex 0 0 0",
                                        "vertex 0 10 0", "vertex 0 0 0", "vertex 0 0 10", "end",
                                        "set_line_width 1"}));
    // The cone's four edges meet at its apex, on the child's sphere (which its own
    // circles pass through as well).
    EXPECT_GE(count_of(c, "vertex 0 990 0"), 4);
}

TEST_F(skeleton_editing_test, a_selected_skeleton_in_element_mode_colours_by_selection_and_highlight)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 500, 0}, {0, 900, 0}});
    // The three joints each get a different state: 0 stays plain, 1 is selected and 2 is
    // highlighted. Each state colour is therefore expected once, on top of the three uses by the
    // axes where an axis shares that colour.
    s->set_select(true);
    s->select_element(1, true);
    s->set_highlighted_joint_id(2);
    // The edit mode is asked for through this callback, so it has to be installed before draw
    // runs.
    model_edit_mode::set_source([] { return model_edit_mode::elements; });
    recording_model_view_drawing d;
    s->draw(d);
    EXPECT_EQ(count_of(d.calls, "set_color 0 0 1"), 1 + 3);  // unselected joint 0, and every Z axis
    EXPECT_EQ(count_of(d.calls, "set_color 1 0 0"), 1 + 3);  // selected joint 1, and every X axis
    EXPECT_EQ(count_of(d.calls, "set_color 0 1 1"), 1);      // the highlighted joint
    EXPECT_EQ(count_of(d.calls, "set_color 0 1 0"), 3);      // the Y axes
}

TEST_F(skeleton_editing_test, picking_finds_the_nearest_joint_or_its_bone)
{
    skeleton* s = add_skeleton();
    // The joints differ in z so that the reported depth tells which one was hit: 5 for joint 0, 2
    // for joint 1.
    add_chain(*s, {{0, 0, 5}, {0, 1000, 2}});
    s->set_draw_joint_size(10.0f);
    int id = -1, layer = -1;
    float depth = 0.0f;
    // The point is sqrt(3*3 + 4*4) = 5 away from joint 1 at (0, 1000), inside its size of 10.
    ASSERT_TRUE(s->hit_test(screen_point(3, 1004), 2, 0, view(), &id, &layer, &depth));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(layer, 2);
    EXPECT_FLOAT_EQ(depth, 2.0f);
    // Along the bone: its parent is picked.
    ASSERT_TRUE(s->hit_test(screen_point(2, 500), 2, 0, view(), &id, nullptr, nullptr));
    // The point lies about 500 from both joints, so only the bone can match. The null layer and
    // depth pointers show that a caller may leave those results out.
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(s->hit_test(screen_point(300, 500), 2, 0, view(), &id, &layer, &depth));

    skeleton empty;
    // The odd starting value proves that a miss leaves the caller's id untouched.
    id = 77;
    EXPECT_FALSE(empty.hit_test(screen_point(0, 0), 100, 0, view(), &id, &layer, &depth));
    EXPECT_EQ(id, 77);
}

TEST_F(skeleton_editing_test, deleting_selected_joints_keeps_the_others_in_place_as_one_step)
{
    skeleton* s = add_skeleton();
    std::vector<joint*> chain = add_chain(*s, {{0, 0, 0}, {0, 10, 0}, {3, 20, 0}, {3, 30, 4}});
    hist().clear();
    // Taken before anything is selected, because the dump includes the selection flags.
    const std::string before = joints_dump(*s);
    s->select_element(1, true);
    s->select_element(3, true);
    s->delete_selected_elements();
    ASSERT_EQ(s->joints().size(), 2u);
    // Joint 2 loses its parent 1 and becomes a second root beside joint 0. Its transform must then
    // stand on its own, or it would jump away from (3, 20, 0).
    joint* orphan = s->find_joint(2);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->parent(), nullptr);
    expect_near(orphan->pos(), vector(3, 20, 0));
    EXPECT_EQ(s->roots().size(), 2u);
    ASSERT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_NE(joints_dump(*s), before) << "the selection is part of the joints";
    // Undo brings joints 1 and 3 back as they were when deleted, that is selected. Only after
    // deselecting them does the dump match the earlier one.
    s->select_element(1, false);
    s->select_element(3, false);
    EXPECT_EQ(joints_dump(*s), before);

    s->select_all_elements(true, model::point_elements);
    s->delete_selected_elements();
    EXPECT_FALSE(s->has_elements());
}

TEST_F(skeleton_editing_test, add_vertex_draws_a_chain_aiming_each_parent_at_its_child)
{
    skeleton* s = add_skeleton();
    // -1 stands for no last joint; the next added joint then becomes a root.
    EXPECT_EQ(s->last_vertex(), -1);
    ASSERT_TRUE(s->add_vertex(vector(0, 0, 0), view(), false, false));
    ASSERT_TRUE(s->add_vertex(vector(0, 100, 0), view(), false, false));
    ASSERT_TRUE(s->add_vertex(vector(100, 100, 0), view(), false, false));
    EXPECT_EQ(hist().count(), 3);
    ASSERT_EQ(s->joints().size(), 3u);
    const joint* root_joint = s->find_joint(0);
    const joint* middle = s->find_joint(1);
    EXPECT_EQ(middle->parent(), root_joint);
    EXPECT_EQ(s->find_joint(2)->parent(), middle);
    // Adding the third joint turns the middle one towards it. The turn must not move the middle
    // joint, nor swing its new child away from the requested point.
    expect_near(middle->pos(), vector(0, 100, 0));
    expect_near(s->find_joint(2)->pos(), vector(100, 100, 0));
    // The local Z axis is the one that aims at the child. From (0, 0, 0) to (0, 100, 0) the
    // direction is (0, 1, 0); from there to (100, 100, 0) it is (1, 0, 0).
    expect_near(root_joint->total_rotation().rotate(vector(0, 0, 1)), vector(0, 1, 0));
    expect_near(middle->total_rotation().rotate(vector(0, 0, 1)), vector(1, 0, 0));
    EXPECT_EQ(s->last_vertex(), 2);
    s->end_linking();
    EXPECT_EQ(s->last_vertex(), -1);
}

TEST_F(skeleton_editing_test, link_vertex_links_a_root_under_the_last_joint_or_only_takes_it_as_last)
{
    skeleton* s = add_skeleton();
    s->add_vertex(vector(0, 0, 0), view(), false, false);
    s->add_vertex(vector(0, 10, 0), view(), false, false);
    // Ending the chain here makes the next joint a root, which gives two trees: 0 with child 1,
    // and 2 alone.
    s->end_linking();
    s->add_vertex(vector(50, 0, 0), view(), false, false);
    hist().clear();
    // Joint 2 is last; the root 0 of the other tree goes below it.
    ASSERT_TRUE(s->link_vertex(0, view(), false, false));
    EXPECT_EQ(s->find_joint(0)->parent(), s->find_joint(2));
    // Joint 1 comes along as the child of 0 and keeps its place although its tree now hangs below
    // joint 2.
    expect_near(s->find_joint(1)->pos(), vector(0, 10, 0));
    EXPECT_EQ(s->last_vertex(), 0);
    EXPECT_EQ(hist().count(), 1);
    // Its own root (2) is an ancestor of the last joint: nothing links.
    ASSERT_TRUE(s->link_vertex(2, view(), false, false));
    // The tree now runs 2, 0, 1 with 0 as the last joint, so putting 2 below 0 would close a ring.
    // The call still succeeds, but it only moves the last joint to 2 and adds no undo step.
    EXPECT_EQ(s->find_joint(2)->parent(), nullptr);
    EXPECT_EQ(s->last_vertex(), 2);
    EXPECT_EQ(hist().count(), 1);
    EXPECT_FALSE(s->link_vertex(42, view(), false, false));
}

TEST_F(skeleton_editing_test, last_joint_is_cleared_when_its_joint_is_deleted_or_undone)
{
    skeleton* s = add_skeleton();
    s->add_vertex(vector(0, 0, 0), view(), false, false);
    s->add_vertex(vector(0, 10, 0), view(), false, false);
    s->select_element(1, true);
    s->delete_selected_elements();
    EXPECT_EQ(s->last_vertex(), -1);
    // The next joint starts a new tree instead of attaching to a deleted joint.
    s->add_vertex(vector(5, 5, 5), view(), false, false);
    // The new joint has id 2 although only joint 0 was left: the id of the deleted joint is not
    // used again.
    EXPECT_EQ(s->find_joint(2)->parent(), nullptr);

    // This undoes the adding of joint 2, which was the last joint. The id counter does not go back
    // with it, so the next joint gets id 3.
    hist().undo();
    EXPECT_EQ(s->last_vertex(), -1);
    s->add_vertex(vector(0, 20, 0), view(), false, false);
    EXPECT_EQ(s->find_joint(3)->parent(), nullptr);
}

TEST_F(skeleton_editing_test, the_knife_inserts_one_joint_at_the_first_crossing_of_each_bone)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 100, 0}});
    hist().clear();
    // The path crosses the bone twice, at y = 50 going right and at y = 70 coming back. Only the
    // first crossing may insert a joint.
    s->apply_drag_knife(view(), {screen_point(-50, 50), screen_point(50, 50), screen_point(50, 70),
                                 screen_point(-50, 70)});
    ASSERT_EQ(s->joints().size(), 3u);
    const joint* inserted = s->find_joint(2);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->parent(), s->find_joint(0));
    EXPECT_EQ(s->find_joint(1)->parent(), inserted);
    // The tolerance of 0.5 is wide, but still far too small to confuse this crossing with the one
    // at y = 70.
    expect_near(inserted->pos(), vector(0, 50, 0), 0.5f);
    expect_near(s->find_joint(1)->pos(), vector(0, 100, 0));
    EXPECT_EQ(hist().count(), 1);

    // Listening starts after the real cut. A path beside the bone and a path of one point, which
    // has no segment, must both leave no event and no undo step.
    event_names events(*s);
    s->apply_drag_knife(view(), {screen_point(200, 0), screen_point(300, 0)});
    s->apply_drag_knife(view(), {screen_point(0, 10)});
    EXPECT_EQ(hist().count(), 1);
    EXPECT_TRUE(events.names().empty());
    s->apply_sequential_knife(view(), 0, screen_point());
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot apply sequential knife to a skeleton"}));
}

TEST_F(skeleton_editing_test, moving_with_fixed_bone_length_and_fixed_children)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}});
    s->select_element(1, true);
    s->set_fix_bone_length(true);
    s->set_fix_child_joints(true);
    hist().clear();
    s->begin_move();
    offset_mover m(vector(10, 0, 0));
    // Two moves between begin_move and end_move, as in a drag, must end up as a single undo step.
    s->move_elements(m, true);
    s->move_elements(m, true);
    s->end_move();
    EXPECT_EQ(hist().count(), 1);
    const vector moved = s->find_joint(1)->pos();
    // A free move would take the joint from (0, 10, 0) to (10, 10, 0), about 14.1 from its parent.
    // The fixed bone length keeps it at 10, while the fixed child stays at (0, 20, 0).
    EXPECT_NEAR(moved.length(), 10.0f, 1e-3f);
    EXPECT_GT(moved.x, 0.0f);
    expect_near(s->find_joint(2)->pos(), vector(0, 20, 0));

    s->set_fix_bone_length(false);
    s->set_fix_child_joints(false);
    s->set_rotate_joints_in_moving(false);
    s->begin_move();
    // With false the move also reaches joints that are not selected: joint 0 shifts although only
    // joint 1 is selected. Joint 2 ends at x = 10, so the offset is not added up again down the
    // chain.
    s->move_elements(m, false);
    s->end_move();
    expect_near(s->find_joint(0)->pos(), vector(10, 0, 0));
    expect_near(s->find_joint(2)->pos(), vector(10, 20, 0));
}

TEST_F(skeleton_editing_test, composing_copies_the_other_trees_with_new_ids_and_dividing_splits_the_selection)
{
    skeleton* s = add_skeleton("a");
    add_chain(*s, {{0, 0, 0}, {0, 10, 0}});
    skeleton* other = add_skeleton("b");
    add_chain(*other, {{5, 0, 0}, {5, 10, 0}, {5, 20, 0}});
    ASSERT_TRUE(s->can_compose(other));
    EXPECT_FALSE(s->can_compose(nullptr));
    hist().clear();
    s->compose(other);
    EXPECT_EQ(hist().count(), 1);
    ASSERT_EQ(s->joints().size(), 5u);
    EXPECT_EQ(other->joints().size(), 3u);
    // The skeleton already holds ids 0 and 1, so the copies of joints 0, 1 and 2 become 2, 3 and
    // 4. The name follows the new id.
    expect_near(s->find_joint(4)->pos(), vector(5, 20, 0));
    EXPECT_EQ(s->find_joint(4)->name(), "joint id4");

    s->select_element(2, true);
    s->select_element(3, true);
    // divide returns a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<model> part(s->divide());
    auto* divided = dynamic_cast<skeleton*>(part.get());
    ASSERT_NE(divided, nullptr);
    std::vector<int> kept, taken;
    for (const joint* j : s->joints()) kept.push_back(j->id());
    for (const joint* j : divided->joints()) taken.push_back(j->id());
    // Joint 4 stays behind although its parent 3 leaves, and must keep its position. The joints
    // that leave keep their ids and their selection.
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(taken, (std::vector<int>{2, 3}));
    EXPECT_TRUE(divided->find_joint(2)->select());
    expect_near(s->find_joint(4)->pos(), vector(5, 20, 0));
}

TEST_F(skeleton_editing_test, a_bound_skeleton_refuses_hierarchy_changes_with_a_message)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 10, 0}});
    skeleton* other = add_skeleton("other");
    polygon_mesh* mesh = add_grid_mesh(1);
    // Setting the bound skeleton is enough to lock the hierarchy; no binder has computed weights
    // here.
    mesh->set_bound_skeleton(s);
    hist().clear();
    const std::string before = joints_dump(*s);
    s->select_element(1, true);
    s->delete_selected_elements();
    EXPECT_FALSE(s->add_vertex(vector(1, 1, 1), view(), false, false));
    EXPECT_FALSE(s->link_vertex(0, view(), false, false));
    s->apply_drag_knife(view(), {screen_point(-5, 5), screen_point(5, 5)});
    EXPECT_EQ(s->divide(), nullptr);
    // A bound skeleton can neither take in another one nor be taken in. compose itself throws
    // instead of posting a message, so it adds nothing to the list below.
    EXPECT_FALSE(s->can_compose(other));
    EXPECT_FALSE(other->can_compose(s));
    EXPECT_THROW_MESSAGE(s->compose(other), std::logic_error, "skin bound skeleton cannot be composed");
    EXPECT_THROW_MESSAGE(s->compose(nullptr), std::invalid_argument, "composition failed");
    s->select_element(1, false);
    EXPECT_EQ(joints_dump(*s), before);
    EXPECT_EQ(hist().count(), 0);
    // The repeated text comes from add_vertex, link_vertex and the drag knife, in the order of the
    // calls.
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Joints cannot be deleted when its owner skeleton is bound to skins.",
                  "To add a new joint to the skeleton you need to unbind all skins bound to this skeleton",
                  "To add a new joint to the skeleton you need to unbind all skins bound to this skeleton",
                  "To add a new joint to the skeleton you need to unbind all skins bound to this skeleton",
                  "Skin bound skeleton cannot be divided"}));
}

TEST_F(skeleton_editing_test, orienting_turns_joints_to_their_children_in_one_step)
{
    skeleton* s = add_skeleton();
    std::vector<joint*> chain = add_chain(*s, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    hist().clear();
    s->orient_joints(false);
    EXPECT_EQ(hist().count(), 1);
    // Each joint with a child turns its local Z axis along the bone: (10, 0, 0) gives (1, 0, 0),
    // and the next bone, (0, 10, 0), gives (0, 1, 0). The end joint must not move while its
    // parents turn.
    expect_near(s->find_joint(0)->total_rotation().rotate(vector(0, 0, 1)), vector(1, 0, 0));
    expect_near(s->find_joint(1)->total_rotation().rotate(vector(0, 0, 1)), vector(0, 1, 0));
    expect_near(s->find_joint(2)->pos(), vector(10, 10, 0));
}

} // namespace
} // namespace pelarn::test
