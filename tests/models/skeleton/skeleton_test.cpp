// The skeleton: its joint edit with the snapshot undo record and the element events,
// the edit scope's checks, element selection and queries, joint ids, copies, bound
// skins, and the joints following the model's transform.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "models/group_model.h"
#include "models/selection_region.h"
#include "models/skeleton/skeleton_elements.h"
#include "models/skeleton/skeleton_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// The region x < limit of the flat view.
class left_of : public selection_region {
public:
    explicit left_of(int limit) : limit_(limit) {}
    // The comparison is strict: with a limit of 5 a point at x = 4 is inside and one at x = 5 is
    // not.
    bool contains(const screen_point& q) const override { return q.x < limit_; }

private:
    int limit_;
};

using skeleton_model_test = skeleton_test;

TEST_F(skeleton_model_test, an_edit_is_one_undo_step_that_restores_the_joints_exactly)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 100, 0}, {50, 150, 0}});
    // Building the chain left a record of its own. Dropping it lets the count below speak for the
    // edit under test alone.
    hist().clear();
    const std::string before = joints_dump(*s);
    {
        // The edit stays open until this scope ends, and its undo record is made at that point.
        // That is why the state afterwards is read outside the braces.
        skeleton_elements edit(*s);
        // Joint ids start at 0 and follow the chain order, so id 1 is the middle joint, which has
        // both a parent and a child.
        joint* j = edit.find_joint(1);
        j->set_pos(vector(30, 80, 10), joint::rotate_translate);
        j->set_name("elbow");
        j->set_select(true);
        j->set_flexibility(0.25f);
    }
    const std::string after = joints_dump(*s);
    // Without a real difference the undo and redo comparisons below would pass even if neither did
    // anything, so the test stops here in that case.
    ASSERT_NE(after, before);
    EXPECT_EQ(hist().count(), 1);
    EXPECT_EQ(hist().memento_at(0)->description(), "edit skeleton id:" + std::to_string(s->id()));
    hist().undo();
    EXPECT_EQ(joints_dump(*s), before);
    hist().redo();
    EXPECT_EQ(joints_dump(*s), after);
}

TEST_F(skeleton_model_test, events_tell_whether_the_hierarchy_changed)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 100, 0}});
    // Listening starts after the chain is built, so the events of that first edit are not in the
    // list.
    event_names events(*s);
    { skeleton_elements edit(*s); }
    EXPECT_EQ(events.names(), (std::vector<std::string>{"element_position", "element_property"}));
    // One record comes from add_chain, since add_skeleton cleared the history before it, and the
    // second from the empty edit.
    EXPECT_EQ(hist().count(), 2) << "a recorded edit that changes nothing still adds a record";

    events.clear();
    {
        skeleton_elements edit(*s);
        edit.add_root(new joint(*s, vector(5, 5, 5)));
    }
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"element_position", "element_property", "element_structure"}));
    events.clear();
    // Records come back in reverse order. This undo takes away the added root, so the hierarchy
    // changes and the structure event fires again, leaving the two joints of the chain.
    hist().undo();
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"element_position", "element_property", "element_structure"}));
    EXPECT_EQ(s->joints().size(), 2u);
    events.clear();
    // The record undone here is that of the empty edit: position and property are announced, but
    // the hierarchy stayed the same and no structure event comes.
    hist().undo();
    EXPECT_EQ(events.names(), (std::vector<std::string>{"element_position", "element_property"}));
}

TEST_F(skeleton_model_test, the_bracket_does_not_nest_and_refuses_a_close_without_open)
{
    skeleton* s = add_skeleton();
    s->begin_joint_edit();
    // A refused second begin must leave the first edit open, otherwise the end call below would
    // have nothing to close.
    EXPECT_THROW_MESSAGE(s->begin_joint_edit(), std::logic_error, "already being edited");
    EXPECT_TRUE(s->is_joint_editing());
    s->end_joint_edit(true);
    EXPECT_THROW_MESSAGE(s->end_joint_edit(true), std::logic_error, "not begin edited");
    // The single record belongs to the one pair that matched. The refused begin and the refused
    // end add none.
    EXPECT_EQ(hist().count(), 1);
}

TEST_F(skeleton_model_test, an_edit_outside_the_document_records_nothing_and_an_unrecorded_one_changes_nothing_seen)
{
    // This skeleton is never added to the document. Its edit goes through the same scope as any
    // other and its joint arrives, yet the history stays empty.
    skeleton free_skeleton;
    add_chain(free_skeleton, {{0, 0, 0}});
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(free_skeleton.joints().size(), 1u);

    skeleton* s = add_skeleton();
    event_names events(*s);
    s->begin_joint_edit();
    // Passing false closes the edit without a record, and the listener shows that no event is
    // fired either.
    s->end_joint_edit(false);
    EXPECT_EQ(hist().count(), 0);
    EXPECT_TRUE(events.names().empty());
}

TEST_F(skeleton_model_test, the_edit_scope_checks_its_roots)
{
    skeleton* s = add_skeleton();
    std::vector<joint*> chain = add_chain(*s, {{0, 0, 0}, {0, 10, 0}});
    skeleton other;
    std::vector<joint*> foreign = add_chain(other, {{0, 0, 0}});
    skeleton_elements edit(*s);
    // The joint is looked up again by id inside the open edit, so the checks below work on the
    // joint that the edit itself holds.
    joint* root_joint = edit.find_joint(chain[0]->id());
    EXPECT_THROW_MESSAGE(edit.add_root(root_joint), std::invalid_argument, "already added root");
    EXPECT_THROW_MESSAGE(edit.add_root(root_joint->children()[0]), std::invalid_argument, "not a root joint");
    EXPECT_THROW_MESSAGE(edit.remove_root(root_joint->children()[0]), std::invalid_argument, "not a root joint");
    // The foreign joint is a root, so it gets past the check that refused the child above. It
    // fails because it is not among the roots of this skeleton.
    EXPECT_THROW_MESSAGE(edit.remove_root(foreign[0]), std::invalid_argument, "unknwon roots element");
    // None of the refused calls may have altered the forest on the way to throwing.
    EXPECT_EQ(s->roots().size(), 1u);
    // Clearing ends the edit before the scope does: the skeleton is no longer being edited
    // although the object still exists, and its accessors throw from here on.
    edit.clear();
    EXPECT_THROW_MESSAGE(edit.joints(), std::logic_error, "cleared!");
    EXPECT_THROW_MESSAGE(edit.roots(), std::logic_error, "cleared!");
    // The cleared state is reported even for a null joint, so that message takes precedence over
    // any complaint about the argument.
    EXPECT_THROW_MESSAGE(edit.add_root(nullptr), std::logic_error, "cleared!");
    EXPECT_FALSE(s->is_joint_editing());
}

TEST_F(skeleton_model_test, a_failure_inside_an_edit_scope_still_records_what_changed_before)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 10, 0}});
    hist().clear();
    const std::string before = joints_dump(*s);
    try {
        skeleton_elements edit(*s);
        // This change is made before the failure, so the edit has something to record when the
        // exception unwinds it.
        edit.find_joint(0)->set_name("changed");
        // Joint 0 has a single child, so index 5 is out of range and throws. Leaving the try block
        // destroys the edit object, which closes the edit.
        edit.find_joint(0)->face_child(5);
        FAIL();
    } catch (const std::out_of_range&) {
    }
    EXPECT_FALSE(s->is_joint_editing());
    ASSERT_EQ(hist().count(), 1);
    // The record made during unwinding must be a complete one: a single undo brings back the old
    // name and all else in the dump.
    hist().undo();
    EXPECT_EQ(joints_dump(*s), before);
}

TEST_F(skeleton_model_test, element_selection_and_queries)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {10, 0, 0}, {10, 20, 4}});
    event_names events(*s);

    s->select_element(1, false);
    EXPECT_EQ(events.names(), (std::vector<std::string>{"element_selection"}));
    EXPECT_THROW_MESSAGE(s->select_element(9, true), std::invalid_argument, "not a element of this joint");
    EXPECT_THROW_MESSAGE(s->element_position(9), std::invalid_argument, "not a element of this joint");
    EXPECT_THROW_MESSAGE(s->is_element_selected(9), std::invalid_argument, "not a element of this joint");

    events.clear();
    // Joints answer to the point mask. Selecting or inverting lines and planes therefore touches
    // no joint and fires no event.
    s->select_all_elements(true, model::line_elements | model::plane_elements);
    s->invert_element_selection(model::line_elements);
    EXPECT_TRUE(events.names().empty());
    EXPECT_EQ(s->first_selected_joint(), nullptr);

    // In the flat view a joint's pixel is its world x and y. The joints lie at x = 0, 10 and 10,
    // so the limit of 5 takes in joint 0 alone.
    s->select_elements_in_region(left_of(5), view(), true, 0);
    EXPECT_TRUE(s->is_element_selected(0));
    EXPECT_FALSE(s->is_element_selected(1));
    EXPECT_EQ(s->first_selected_joint_id(), 0);
    s->invert_element_selection(model::point_elements);
    int count = 0;
    // After the inversion joints 1 and 2 are selected, at (10, 0, 0) and (10, 20, 4). Their middle
    // is (10, 10, 2).
    EXPECT_EQ(s->selection_center(true, &count), vector(10, 10, 2));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(s->element_position(2), vector(10, 20, 4));
    const bounding_box box = s->bounding_box();
    // The box spans all three joints, including joint 0, which is no longer selected.
    EXPECT_EQ(box, (bounding_box{0, 0, 0, 10, 20, 4}));

    skeleton empty;
    EXPECT_EQ(empty.selection_center(false, &count), vector());
    // The count still held 2 from the call above, so a zero shows that it is written even when
    // there is nothing to count.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(empty.bounding_box(), bounding_box());
    EXPECT_FALSE(empty.has_elements());
}

TEST_F(skeleton_model_test, a_copy_hands_out_ids_above_the_largest_it_copied)
{
    skeleton s;
    EXPECT_EQ(s.next_joint_id(), 0);
    EXPECT_EQ(s.next_joint_id(), 1);
    // Two ids are gone already and this loop uses up 2 to 6, so the joint added next gets 7. The
    // copy then continues at 7 + 1 = 8.
    for (int i = 2; i < 7; ++i) s.next_joint_id();
    add_chain(s, {{0, 0, 0}});
    ASSERT_EQ(s.joints()[0]->id(), 7);
    skeleton copy(s);
    EXPECT_EQ(copy.next_joint_id(), 8);
    // A copied joint must point to the copy as its owner, not to the skeleton it came from.
    EXPECT_EQ(copy.joints()[0]->owner(), &copy);
}

TEST_F(skeleton_model_test, a_copy_keeps_ids_takes_default_names_and_carries_no_state)
{
    skeleton* s = add_skeleton();
    add_chain(*s, {{0, 0, 0}, {0, 10, 0}});
    {
        skeleton_elements edit(*s);
        edit.find_joint(1)->set_name("tip");
        edit.find_joint(1)->set_select(true);
    }
    s->set_highlighted_joint_id(1);
    // The clone is not put in the document, so the test owns it and the unique pointer deletes it.
    std::unique_ptr<model> copy(s->clone());
    auto* c = dynamic_cast<skeleton*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->joints().size(), 2u);
    // The name "tip" is not carried over: the copy builds the default name from the id. Selection
    // and position are carried over, as the next checks show.
    EXPECT_EQ(c->find_joint(1)->name(), "joint id1");
    EXPECT_TRUE(c->find_joint(1)->select());
    EXPECT_EQ(c->find_joint(1)->pos(), vector(0, 10, 0));
    EXPECT_EQ(c->highlighted_joint_id(), -1);
    EXPECT_FALSE(c->is_bound());
    EXPECT_EQ(c->next_joint_id(), 2);
}

TEST_F(skeleton_model_test, property_setters_announce_but_record_nothing)
{
    skeleton* s = add_skeleton();
    event_names events(*s);
    s->set_draw_joint_size(50.0f);
    // Setting the size it already has fires no second event, which is why draw_joint_size appears
    // once in the expected list.
    s->set_draw_joint_size(50.0f);
    s->set_fix_bone_length(true);
    s->set_fix_child_joints(true);
    s->set_rotate_joints_in_moving(false);
    // The highlighted id is stored but not announced, so it is missing from the expected names.
    s->set_highlighted_joint_id(4);
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"draw_joint_size", "fix_bone_length", "fix_child_joints",
                                        "rotate_joints_in_moving"}));
    EXPECT_EQ(hist().count(), 0);
    EXPECT_EQ(s->highlighted_joint_id(), 4);
}

TEST_F(skeleton_model_test, moving_the_model_carries_the_joints_and_undo_brings_them_back)
{
    group_model* g = new group_model();
    doc().add_data(g);
    root()->add_child(g);
    skeleton* s = new skeleton();
    doc().add_data(s);
    // The skeleton hangs below the group, so the group's transform reaches the joints through the
    // parent chain, not through a call on the skeleton.
    g->add_child(s);
    add_chain(*s, {{0, 0, 0}, {0, 10, 0}, {5, 15, 0}});
    hist().clear();
    const std::string before = joints_dump(*s);

    matrix shift;
    shift.translate(vector(7, -2, 3));
    g->set_transform_matrix(shift);
    expect_near(s->find_joint(0)->pos(), vector(7, -2, 3));
    // Joint 2 starts at (5, 15, 0), and the shift of (7, -2, 3) takes it to (12, 13, 3).
    expect_near(s->find_joint(2)->pos(), vector(12, 13, 3));
    hist().undo();
    // One undo must restore the joints to the exact bits, whereas the moved positions are compared
    // within a tolerance.
    EXPECT_EQ(joints_dump(*s), before);
    hist().redo();
    expect_near(s->find_joint(2)->pos(), vector(12, 13, 3));

    const vector kept = s->find_joint(2)->pos();
    // Resetting the skeleton's own matrix must not move the joints in the world, so the position
    // is noted first and compared after.
    s->reset_matrix();
    expect_near(s->find_joint(2)->pos(), kept);
}

TEST_F(skeleton_model_test, unbinding_all_skins_of_an_unbound_skeleton_leaves_no_record)
{
    skeleton* s = add_skeleton();
    s->unbind_all_skins();
    // The count is read before add_grid_mesh is called, because that helper clears the history.
    EXPECT_EQ(hist().count(), 0);
    EXPECT_THROW_MESSAGE(s->add_bound_skin(nullptr), std::invalid_argument, "null skin");
    polygon_mesh* mesh = add_grid_mesh(1);
    EXPECT_THROW_MESSAGE(s->add_bound_skin(mesh), std::invalid_argument, "not bound to this skeleton");
    EXPECT_THROW_MESSAGE(s->remove_bound_skin(mesh), std::invalid_argument, "not a skin model of this skeleton");
}

} // namespace
} // namespace pelarn::test
