// The joint: its defaults and copies, global values, tree changes with their checks,
// bone distances and deleting selected descendants.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/skeleton/skeleton_elements.h"
#include "models/skeleton/skeleton_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

// Joints of a free skeleton (not in the document), deleted with it.
class joint_test : public skeleton_test {
protected:
    // Tests hold their top joints in local pointers, which are released before the fixture and
    // this skeleton go.
    skeleton s;
};

TEST_F(joint_test, a_new_joint_takes_the_next_id_and_the_default_name)
{
    // Uses up the ids 0 to 6, so the joint below gets 7 and its default name shows that the id is
    // really part of it.
    for (int i = 0; i < 7; ++i) s.next_joint_id();
    std::unique_ptr<joint> j(new joint(s));
    EXPECT_EQ(j->id(), 7);
    EXPECT_EQ(j->name(), "joint id7");
    EXPECT_EQ(j->flexibility(), 1.0f);
    EXPECT_EQ(j->transform(), trs_transform());
    EXPECT_EQ(j->parent(), nullptr);
    EXPECT_TRUE(j->children().empty());
    EXPECT_EQ(s.next_joint_id(), 8);
}

// A joint's name keeps the rule of every name: what no document can carry is refused
// and the name stays; bytes that are not UTF-8 are kept.
TEST_F(joint_test, a_name_no_document_can_carry_is_refused_and_the_name_stays)
{
    std::unique_ptr<joint> j(new joint(s));
    j->set_name("hip");
    // The first string is given its length of 3, since reading it as a plain C string would stop
    // at the zero byte and leave just "a", a valid name.
    for (const std::string& bad : {std::string("a\0b", 3), std::string("a\xef\xbf\xbe"), std::string("\xef\xbf\xbf")}) {
        EXPECT_THROW(j->set_name(bad), std::invalid_argument) << testing::PrintToString(bad);
        EXPECT_EQ(j->name(), "hip");
    }
    // A hex escape swallows as many hex digits as follow it; here the space and the W end the two
    // escapes, so be careful when changing the letters behind them.
    j->set_name("caf\xe9 \x83W");
    EXPECT_EQ(j->name(), "caf\xe9 \x83W");
}

TEST_F(joint_test, the_deep_copy_keeps_names_and_the_placing_copy_takes_default_names)
{
    std::unique_ptr<joint> a(new joint(s, vector(1, 2, 3)));
    auto* b = new joint(s, vector(4, 5, 6));
    a->add_child(b, true);
    a->set_name("hip");
    b->set_name("knee");
    b->set_select(true);
    b->set_flexibility(0.5f);

    // The copy constructor takes over the whole subtree with ids, names, selection and owner, and
    // sets the parent links to the new joints rather than the old ones.
    std::unique_ptr<joint> deep(new joint(*a));
    EXPECT_EQ(deep->id(), a->id());
    EXPECT_EQ(deep->name(), "hip");
    ASSERT_EQ(deep->child_count(), 1);
    EXPECT_EQ(deep->children()[0]->name(), "knee");
    EXPECT_EQ(deep->children()[0]->id(), b->id());
    EXPECT_TRUE(deep->children()[0]->select());
    EXPECT_EQ(deep->children()[0]->parent(), deep.get());
    EXPECT_EQ(deep->children()[0]->owner(), &s);
    EXPECT_EQ(deep->children()[0]->pos(), b->pos());

    skeleton other;
    // Copying into another skeleton with false keeps the ids but drops the names; the default
    // names are formed from the kept ids.
    std::unique_ptr<joint> kept(new joint(other, *a, false));
    EXPECT_EQ(kept->id(), a->id());
    EXPECT_EQ(kept->name(), "joint id" + std::to_string(a->id()));
    EXPECT_EQ(kept->children()[0]->name(), "joint id" + std::to_string(b->id()));
    EXPECT_EQ(kept->children()[0]->owner(), &other);
    // With true the ids are drawn from the new skeleton, parent before child. That they start at 0
    // also shows that the copy made just before took none from its counter.
    std::unique_ptr<joint> renumbered(new joint(other, *a, true));
    EXPECT_EQ(renumbered->id(), 0);
    EXPECT_EQ(renumbered->children()[0]->id(), 1);
    EXPECT_FLOAT_EQ(renumbered->children()[0]->flexibility(), 0.5f);
}

// The child's offset is scaled, 1 * 2 = 2, but its own total scale stays 1. The matrix must agree
// with this, and its column 3 holds the translation.
TEST_F(joint_test, a_parent_scale_moves_children_without_scaling_them)
{
    std::unique_ptr<joint> parent(new joint(s));
    auto* child = new joint(s, vector(1, 0, 0));
    parent->add_child(child, false);
    trs_transform t;
    t.scale = vector(2, 2, 2);
    parent->set_transform(t);
    EXPECT_EQ(child->pos(), vector(2, 0, 0));
    EXPECT_EQ(child->total_transform().scale, vector(1, 1, 1));
    EXPECT_EQ(child->total_matrix().column_vector(3), vector(2, 0, 0));
}

// With the flag set the local translation is recomputed as 5 - 1 = 4 and the world place stays.
// Without it the local value stays 5 and the joint shifts to 1 + 5 = 6.
TEST_F(joint_test, attaching_with_fix_position_keeps_the_world_place)
{
    std::unique_ptr<joint> parent(new joint(s, vector(1, 0, 0)));
    auto* fixed = new joint(s, vector(5, 0, 0));
    parent->add_child(fixed, true);
    EXPECT_EQ(fixed->pos(), vector(5, 0, 0));
    EXPECT_EQ(fixed->transform().translation, vector(4, 0, 0));

    auto* moving = new joint(s, vector(5, 0, 0));
    parent->add_child(moving, false);
    EXPECT_EQ(moving->transform().translation, vector(5, 0, 0));
    EXPECT_EQ(moving->pos(), vector(6, 0, 0));
}

// Under a turned parent, subtracting positions is not enough: the offset must be turned back by
// the parent's rotation, and the child's own rotation has to be rewritten so that both together
// give the old world rotation.
TEST_F(joint_test, attaching_to_a_turned_parent_with_fix_position_keeps_position_and_rotation)
{
    std::unique_ptr<joint> parent(new joint(s, vector(1, 2, 3)));
    trs_transform t = parent->transform();
    t.rotation = quaternion::from_rotation(40.0f, vector(0, 0, 1));
    parent->set_transform(t);
    auto* child = new joint(s, vector(-2, 7, 1));
    trs_transform ct = child->transform();
    ct.rotation = quaternion::from_rotation(25.0f, vector(1, 0, 0));
    child->set_transform(ct);
    parent->add_child(child, true);
    expect_near(child->pos(), vector(-2, 7, 1));
    const quaternion r = child->total_rotation();
    EXPECT_NEAR(r.w, ct.rotation.w, 1e-6f);
    EXPECT_NEAR(r.x(), ct.rotation.x(), 1e-6f);

    parent->remove_child(child, true);
    // Removing a joint does not delete it; from here on the caller owns it. With the flag set, its
    // local transform has become the world one.
    std::unique_ptr<joint> freed(child);
    expect_near(child->transform().translation, vector(-2, 7, 1));
    EXPECT_EQ(child->parent(), nullptr);
}

// Where an argument breaks several rules, the first one in this order is reported. leaf also has a
// parent, yet "same joint" comes first; middle is an ancestor of leaf as well, yet the parent
// check comes first. root has no parent and so reaches the check that prevents a cycle.
TEST_F(joint_test, attach_checks_come_in_order)
{
    std::unique_ptr<joint> root(new joint(s));
    auto* middle = new joint(s);
    root->add_child(middle, false);
    auto* leaf = new joint(s);
    middle->add_child(leaf, false);
    skeleton other;
    std::unique_ptr<joint> stranger(new joint(other));

    EXPECT_THROW_MESSAGE(leaf->add_child(nullptr, false), std::invalid_argument, "null joint");
    EXPECT_THROW_MESSAGE(leaf->add_child(leaf, false), std::invalid_argument, "same joint");
    EXPECT_THROW_MESSAGE(leaf->add_child(stranger.get(), false), std::invalid_argument,
                         "a joint of different skeleton is given");
    EXPECT_THROW_MESSAGE(leaf->add_child(middle, false), std::invalid_argument, "already has a parent");
    EXPECT_THROW_MESSAGE(leaf->add_child(root.get(), false), std::invalid_argument,
                         "this joint is a descendant of the given one");
    // leaf is a grandchild of root, and removal accepts direct children only.
    EXPECT_THROW_MESSAGE(root->remove_child(leaf, false), std::invalid_argument, "not a child of this joint");
    EXPECT_EQ(leaf->child_count(), 0);
    // The refused calls must leave the tree untouched: middle and leaf are still the two
    // descendants.
    EXPECT_EQ(root->descendants().size(), 2u);
}

TEST_F(joint_test, a_bound_skeleton_refuses_every_attach_and_detach_first)
{
    skeleton* bound = add_skeleton();
    std::vector<joint*> chain = add_chain(*bound, {{0, 0, 0}, {0, 10, 0}});
    polygon_mesh* mesh = add_grid_mesh(1);
    mesh->set_bound_skeleton(bound);
    // Null would raise "null joint" on a free skeleton. Getting the binding error instead, and as
    // a logic_error, shows that the binding is tested before the argument is looked at.
    EXPECT_THROW_MESSAGE(chain[0]->add_child(nullptr, false), std::logic_error,
                         "the owner skeleton has been already bound to a skin object, so no more joint can be added");
    EXPECT_THROW_MESSAGE(chain[0]->remove_child(nullptr, false), std::logic_error,
                         "the owner skeleton has been already bound to a skin object, so cannot remove a joint");
    EXPECT_EQ(chain[0]->child_count(), 1);
}

TEST_F(joint_test, distance_from_measures_to_the_nearest_bone)
{
    std::unique_ptr<joint> lone(new joint(s, vector(0, 0, 0)));
    EXPECT_FLOAT_EQ(lone->distance_from(vector(3, 4, 0)), 5.0f);

    std::unique_ptr<joint> fork(new joint(s, vector(0, 0, 0)));
    fork->add_child(new joint(s, vector(10, 0, 0)), true);
    fork->add_child(new joint(s, vector(0, 10, 0)), true);
    // Distances run to the segments from the joint to its children, and the smallest wins: (5, 3)
    // is 3 from the bone along x and 5 from the one along y.
    EXPECT_FLOAT_EQ(fork->distance_from(vector(5, 3, 0)), 3.0f);
    EXPECT_FLOAT_EQ(fork->distance_from(vector(1, 5, 0)), 1.0f);
    // The point lies behind the start of both bones, so the nearest place is the joint itself, at
    // 5. Measuring to endless lines would give 3.
    EXPECT_FLOAT_EQ(fork->distance_from(vector(-3, -4, 0)), 5.0f);

    // The child lies on its parent, so the bone has no length and projecting onto it would divide
    // by zero. It has to count as a point, which gives 3 - 1 = 2.
    std::unique_ptr<joint> stub(new joint(s, vector(1, 1, 1)));
    stub->add_child(new joint(s, vector(1, 1, 1)), true);
    EXPECT_FLOAT_EQ(stub->distance_from(vector(1, 1, 3)), 2.0f);
}

// The tree is a with children b and e, and the chain b, c, d below a. Ancestors run from the root
// down to the direct parent; descendants go depth first, so d comes before e. A joint is not its
// own descendant.
TEST_F(joint_test, ancestors_and_descendants_follow_the_tree_order)
{
    std::unique_ptr<joint> a(new joint(s));
    auto* b = new joint(s);
    auto* c = new joint(s);
    auto* d = new joint(s);
    auto* e = new joint(s);
    a->add_child(b, false);
    b->add_child(c, false);
    c->add_child(d, false);
    a->add_child(e, false);
    EXPECT_TRUE(a->ancestors().empty());
    EXPECT_EQ(d->ancestors(), (std::vector<joint*>{a.get(), b, c}));
    EXPECT_EQ(a->descendants(), (std::vector<joint*>{b, c, d, e}));
    EXPECT_EQ(d->depth(), 3);
    EXPECT_TRUE(d->is_descendant_of(a.get()));
    EXPECT_TRUE(a->is_ancestor_of(d));
    EXPECT_FALSE(d->is_descendant_of(d));
    EXPECT_FALSE(e->is_descendant_of(b));
}

TEST_F(joint_test, deleting_selected_descendants_takes_whole_subtrees_and_searches_no_deeper)
{
    std::unique_ptr<joint> a(new joint(s));
    auto* b = new joint(s);
    auto* c = new joint(s);
    auto* d = new joint(s);
    auto* e = new joint(s);
    auto* f = new joint(s);
    a->add_child(b, false);
    b->add_child(c, false);
    b->add_child(d, false);
    a->add_child(e, false);
    e->add_child(f, false);
    b->set_select(true);
    c->set_select(true);
    f->set_select(true);
    // b goes with everything below it, so c, although selected too, must not be visited again
    // after it is freed. e is not selected and is therefore searched, which finds f. From here on,
    // a and e are the only joints that may still be used.
    a->delete_selected_descendants();
    ASSERT_EQ(a->descendants(), (std::vector<joint*>{e}));
    EXPECT_EQ(e->child_count(), 0);
}

// A copy has the same structure, so its transforms can be written back joint by joint, and the
// changed name comes along. One more child on the source is enough for the call to be refused.
TEST_F(joint_test, copying_tree_transforms_needs_the_same_structure)
{
    std::unique_ptr<joint> a(new joint(s));
    a->add_child(new joint(s, vector(1, 0, 0)), false);
    std::unique_ptr<joint> copy(new joint(*a));
    trs_transform t;
    t.translation = vector(0, 9, 0);
    copy->children()[0]->set_transform(t);
    copy->children()[0]->set_name("renamed");
    a->copy_tree_transforms(*copy, true);
    EXPECT_EQ(a->children()[0]->transform().translation, vector(0, 9, 0));
    EXPECT_EQ(a->children()[0]->name(), "renamed");

    copy->add_child(new joint(s), false);
    EXPECT_THROW_MESSAGE(a->copy_tree_transforms(*copy, true), std::invalid_argument,
                         "the source tree doesn't have the same structure");
    EXPECT_FALSE(a->same_structure(*copy));
}

// A chain of joints far deeper than the call stack is copied, compared, placed and
// deleted; every step walks the chain a bounded number of times.
TEST_F(joint_test, a_chain_deeper_than_the_call_stack_is_copied_placed_and_deleted)
{
    // Deep enough that a method calling itself once per joint would overflow the stack, be it
    // while copying, comparing or deleting.
    constexpr int length = 300000;
    {
        // The edit object lives in its own block, so it is finished before the skeleton's joint
        // list is read below.
        skeleton_elements edit(s);
        auto* last = new joint(s, vector());
        edit.add_root(last);
        for (int i = 1; i < length; ++i) {
            auto* j = new joint(s, vector(0.0f, 0.0f, 0.5f));
            // Each joint keeps its local offset of 0.5 along z, so joint i ends up at z = 0.5 * i.
            last->link_child(j);
            last = j;
        }
    }
    ASSERT_EQ(s.joints().size(), static_cast<std::size_t>(length));
    const std::vector<trs_transform> totals = s.total_transforms();
    // Exact equality holds here: the sums are multiples of 0.5 up to 149999.5, which a float
    // represents without rounding.
    EXPECT_EQ(totals.back().translation, vector(0.0f, 0.0f, 0.5f * (length - 1)));
    // The totals come in the same order as the joint list, so the last entries of both belong to
    // the same joint.
    EXPECT_EQ(totals.back(), s.joints().back()->total_transform());
    EXPECT_EQ(s.find_joint(s.joints().back()->id()), s.joints().back());
    std::unique_ptr<joint> copy(new joint(*s.roots().front()));
    EXPECT_TRUE(copy->same_structure(*s.roots().front()));
    copy->copy_tree_transforms(*s.roots().front(), true);
    EXPECT_EQ(copy->descendants().size(), static_cast<std::size_t>(length - 1));
}

} // namespace
} // namespace pelarn::test
