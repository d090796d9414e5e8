// Placing joints by global points: set_pos with its three settings, inverse
// kinematics and turning joints towards their children.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "models/skeleton/skeleton_test_fixture.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class joint_positioning_test : public skeleton_test {
protected:
    // A parent at `parent_at` with one child at `child_at`, both world points.
    joint* make_pair(const vector& parent_at, const vector& child_at)
    {
        // Replaces the tree of any earlier call, so joints returned before must not be used
        // afterwards. The unique_ptr owns just the top joint; child is a plain pointer into the
        // tree.
        owned.reset(new joint(s, parent_at));
        child = new joint(s, child_at);
        // Passing true keeps the child's world place, which is what makes child_at a world point
        // and not an offset from the parent.
        owned->add_child(child, true);
        return owned.get();
    }
    // A chain of unit bones along x from the origin; the last joint is the end.
    std::vector<joint*> make_arm(int bones, float length = 1.0f)
    {
        // Builds bones + 1 joints. Each is created at its world place and attached with that place
        // kept, so its local translation comes out as (length, 0, 0): with three unit bones the
        // joints stand at x = 0, 1, 2 and 3.
        owned.reset(new joint(s));
        std::vector<joint*> chain{owned.get()};
        for (int i = 1; i <= bones; ++i) {
            auto* j = new joint(s, vector(length * i, 0, 0));
            chain.back()->add_child(j, true);
            chain.push_back(j);
        }
        return chain;
    }

    // Declared before owned, so it is destroyed after it; the joints refer to this skeleton and
    // must go first.
    skeleton s;
    std::unique_ptr<joint> owned;
    joint* child = nullptr;
};

TEST_F(joint_positioning_test, a_root_takes_the_target_whatever_the_setting)
{
    for (auto setting : {joint::translate, joint::rotate_scale, joint::rotate_translate}) {
        std::unique_ptr<joint> j(new joint(s, vector(1, 1, 1)));
        j->set_pos(vector(4, -2, 7), setting);
        EXPECT_EQ(j->transform().translation, vector(4, -2, 7));
    }
}

// The parent stands at x = 1, so the world target 3 becomes the local translation 3 - 1 = 2.
TEST_F(joint_positioning_test, translate_converts_the_target_into_the_parent_frame)
{
    make_pair(vector(1, 0, 0), vector(2, 0, 0));
    child->set_pos(vector(3, 0, 0), joint::translate);
    expect_near(child->transform().translation, vector(2, 0, 0));
}

// The bone points along x and the target along y, so the parent turns 90 degrees about z. The
// extra length goes into the child's translation, which stays on the parent's own x axis: (2, 0,
// 0) locally is (0, 2, 0) in the world.
TEST_F(joint_positioning_test, rotate_translate_turns_the_parent_and_stretches_the_bone)
{
    joint* parent = make_pair(vector(0, 0, 0), vector(1, 0, 0));
    child->set_pos(vector(0, 2, 0), joint::rotate_translate);
    const quaternion expected = quaternion::from_rotation(90.0f, vector(0, 0, 1));
    EXPECT_NEAR(parent->transform().rotation.w, expected.w, 1e-6f);
    EXPECT_NEAR(parent->transform().rotation.z(), expected.z(), 1e-6f);
    expect_near(child->transform().translation, vector(2, 0, 0));
    expect_near(child->pos(), vector(0, 2, 0));
    EXPECT_EQ(parent->transform().scale, vector(1, 1, 1));
}

// Here the parent takes up the length as well: a bone of 1 that must become 2 gives a uniform
// scale of 2, and the child's local translation stays exactly (1, 0, 0).
TEST_F(joint_positioning_test, rotate_scale_turns_and_scales_the_parent)
{
    joint* parent = make_pair(vector(0, 0, 0), vector(1, 0, 0));
    child->set_pos(vector(0, 2, 0), joint::rotate_scale);
    expect_near(parent->transform().scale, vector(2, 2, 2));
    EXPECT_EQ(child->transform().translation, vector(1, 0, 0));
    expect_near(child->pos(), vector(0, 2, 0));
}

TEST_F(joint_positioning_test, degenerate_bones_fall_into_the_threshold_cases)
{
    make_pair(vector(0, 0, 0), vector(1, 0, 0));
    // The wanted bone has no length and so no direction to turn the parent towards; the child
    // simply lands on its parent.
    child->set_pos(vector(0, 0, 0), joint::rotate_translate);
    EXPECT_EQ(child->transform().translation, vector(0, 0, 0));
    // Now the bone has no length: the wanted bone is taken as it is.
    child->set_pos(vector(0, 3, 0), joint::rotate_translate);
    EXPECT_EQ(child->transform().translation, vector(0, 3, 0));
}

// Opposite directions have a zero cross product, so the turning axis has to come from elsewhere.
// The absolute value is compared because a quaternion and its negative are the same rotation; for
// half a turn w is 0 and the axis component is 1 or -1.
TEST_F(joint_positioning_test, a_target_straight_behind_turns_the_parent_half_a_turn)
{
    joint* parent = make_pair(vector(0, 0, 0), vector(1, 0, 0));
    child->set_pos(vector(-1, 0, 0), joint::rotate_translate);
    expect_near(child->pos(), vector(-1, 0, 0));
    // About (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_NEAR(std::fabs(parent->transform().rotation.z()), 1.0f, 1e-5f);

    // This bone lies along y itself, so crossing it with (0, 1, 0) would give zero. A different
    // helper direction is needed, and the turn must still end up about z.
    joint* upright = make_pair(vector(0, 0, 0), vector(0, 1, 0));
    child->set_pos(vector(0, -1, 0), joint::rotate_translate);
    expect_near(child->pos(), vector(0, -1, 0));
    EXPECT_NEAR(std::fabs(upright->transform().rotation.z()), 1.0f, 1e-5f);
}

// The inverse-kinematics editor calls move_by_ik at every drag step with depth 3.
TEST_F(joint_positioning_test, ik_brings_the_end_of_a_chain_within_reach_of_a_reachable_target)
{
    struct target_case {
        vector target;
        int depth;
    };
    // The farthest target is about 2.82 from the root, inside the reach of 3. Depth 5 exceeds the
    // three joints above the end and -1 is negative, and both must still bring the end to its
    // target.
    const target_case cases[] = {
        {vector(2.0f, 1.5f, 0.0f), 3},
        {vector(1.0f, 2.0f, 0.5f), 3},
        {vector(0.5f, -1.5f, 1.0f), -1},
        {vector(2.8f, 0.3f, 0.0f), 5},
    };
    for (const target_case& c : cases) {
        std::vector<joint*> arm = make_arm(3);
        joint* end = arm.back();
        // Stops as soon as the end is close enough, with 20 steps as the limit, so a solver that
        // stalls fails the check below and does not hang the test.
        for (int step = 0; step < 20 && (end->pos() - c.target).length() >= joint::ik_distance_threshold; ++step)
            end->move_by_ik(c.target, c.depth);
        EXPECT_LT((end->pos() - c.target).length(), joint::ik_distance_threshold)
            << c.target.x << ' ' << c.target.y << ' ' << c.target.z;
        // Only rotations turn: every bone keeps its length.
        for (std::size_t i = 1; i < arm.size(); ++i)
            EXPECT_NEAR((arm[i]->pos() - arm[i - 1]->pos()).length(), 1.0f, 1e-4f);
    }
}

// The target is 10 away and the chain reaches 3, so the joints should settle near (0, 1, 0), (0,
// 2, 0) and (0, 3, 0). The tolerance is wide because repeated steps only approach the straight
// pose.
TEST_F(joint_positioning_test, an_unreachable_target_stretches_the_chain_towards_it)
{
    std::vector<joint*> arm = make_arm(3);
    const vector target(0.0f, 10.0f, 0.0f);
    for (int step = 0; step < 20; ++step) arm.back()->move_by_ik(target, 3);
    // Straight along the direction to the target, as long as the chain reaches.
    const vector direction = (target - arm[0]->pos()).get_normalized();
    for (std::size_t i = 1; i < arm.size(); ++i) expect_near(arm[i]->pos(), direction * static_cast<float>(i), 0.02f);
}

// One call, as the editor's button makes it, reaches any goal the chain can reach,
// however many joints turn; a goal out of reach leaves the chain stretched straight
// towards it. Chains of unit bones along x, every joint above the end turning.
TEST_F(joint_positioning_test, one_ik_call_reaches_reachable_goals_with_one_to_four_turning_joints)
{
    struct goal_case {
        int turning;
        vector target;
    };
    const goal_case cases[] = {
        // One joint: the goal lies on the sphere its bone sweeps; straight behind too.
        {1, vector(0.0f, 1.0f, 0.0f)},
        {1, vector(-0.6f, 0.8f, 0.0f)},
        {1, vector(0.0f, 0.6f, -0.8f)},
        {1, vector(-1.0f, 0.0f, 0.0f)},
        // Two or more: goals around the root, close in and near the full reach.
        {2, vector(1.0f, 1.0f, 0.0f)},
        {2, vector(0.5f, -1.2f, 0.4f)},
        {2, vector(-1.0f, 0.5f, 0.3f)},
        {2, vector(1.9f, 0.3f, 0.0f)},
        {3, vector(2.0f, 1.5f, 0.0f)},
        {3, vector(1.0f, 2.0f, 0.5f)},
        {3, vector(0.5f, -1.5f, 1.0f)},
        {3, vector(-1.5f, 0.5f, 0.5f)},
        {3, vector(2.9f, 0.0f, 0.4f)},
        {4, vector(3.0f, 2.0f, 0.0f)},
        {4, vector(-2.0f, 1.0f, 1.0f)},
        {4, vector(0.5f, 0.5f, 3.5f)},
        {4, vector(0.3f, 0.2f, 0.1f)},
        {4, vector(3.9f, 0.2f, 0.1f)},
    };
    for (const goal_case& c : cases) {
        // The number serves as bone count and as depth, so the root turns as well. It must not
        // move, which is checked exactly below.
        std::vector<joint*> arm = make_arm(c.turning);
        arm.back()->move_by_ik(c.target, c.turning);
        const float reached = (arm.back()->pos() - c.target).length();
        EXPECT_LT(reached, joint::ik_distance_threshold)
            << c.turning << " joints to " << c.target.x << ' ' << c.target.y << ' ' << c.target.z;
        EXPECT_EQ(arm[0]->pos(), vector(0, 0, 0));
        for (std::size_t i = 1; i < arm.size(); ++i)
            EXPECT_NEAR((arm[i]->pos() - arm[i - 1]->pos()).length(), 1.0f, 1e-4f);
    }

    for (int turning = 1; turning <= 4; ++turning) {
        std::vector<joint*> arm = make_arm(turning);
        // This target is 13 away, as 9 + 16 + 144 = 169, and so out of reach for up to four unit
        // bones. Joint i should lie i units along (-3, 4, 12) / 13.
        const vector target(-3.0f, 4.0f, 12.0f);
        arm.back()->move_by_ik(target, turning);
        const vector direction = target.get_normalized();
        for (std::size_t i = 1; i < arm.size(); ++i)
            expect_near(arm[i]->pos(), direction * static_cast<float>(i), 0.01f);
    }
}

// From a bent pose to another goal inside the reach, with flexibilities that differ
// from joint to joint: a fixed-seed sweep over chains of two to four turning joints.
TEST_F(joint_positioning_test, one_ik_call_reaches_goals_from_bent_poses_with_mixed_flexibilities)
{
    // The fixed seed repeats the same sequence of poses and goals on each run, so a failing trial
    // can be reproduced.
    std::mt19937 generator(20261213u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> flexibility(0.2f, 2.0f);
    // Draws points in a cube and keeps those inside a ball of radius 0.99, which spreads goals
    // evenly over the ball; about half the draws are kept. Scaling by the reach keeps goals just
    // short of full stretch: with three bones they lie at most 2.97 from the root.
    const auto goal_within = [&](float reach) {
        for (;;) {
            const vector p(unit(generator), unit(generator), unit(generator));
            if (p.length() <= 0.99f) return p * reach;
        }
    };
    for (int turning = 2; turning <= 4; ++turning) {
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<joint*> arm = make_arm(turning);
            // The end joint is left out because it does not turn. The range starts above zero,
            // since a joint with flexibility 0 is rigid and could put a goal out of reach.
            for (int i = 0; i < turning; ++i) arm[i]->set_flexibility(flexibility(generator));
            const float reach = static_cast<float>(turning);
            // This first call just bends the chain away from the straight start; its result is not
            // checked.
            arm.back()->move_by_ik(goal_within(reach), turning);
            const vector target = goal_within(reach);
            arm.back()->move_by_ik(target, turning);
            EXPECT_LT((arm.back()->pos() - target).length(), joint::ik_distance_threshold)
                << turning << " joints to " << target.x << ' ' << target.y << ' ' << target.z;
        }
    }
}

TEST_F(joint_positioning_test, ik_changes_nothing_at_the_target_and_never_turns_a_rigid_joint)
{
    std::vector<joint*> arm = make_arm(3);
    const trs_transform before = arm[1]->transform();
    // The end already stands at x = 3, so the target is 0.005 away and counts as reached; the
    // transform must stay exactly equal.
    arm.back()->move_by_ik(vector(3.005f, 0, 0), 3);
    EXPECT_EQ(arm[1]->transform(), before);

    arm[1]->set_flexibility(0.0f);
    const quaternion rigid = arm[1]->transform().rotation;
    arm.back()->move_by_ik(vector(1.5f, 1.5f, 0), 10);
    EXPECT_EQ(arm[1]->transform().rotation, rigid);
    // Shows that the solver did work around the rigid joint; without this check a call that did
    // nothing would pass too.
    EXPECT_NE(arm[0]->transform().rotation, quaternion::identity());
    // Translations and the end's own transform never change.
    EXPECT_EQ(arm[2]->transform().translation, vector(1, 0, 0));
    EXPECT_EQ(arm[3]->transform().rotation, quaternion::identity());
}

// With depth 0 no joint above may turn, so the joint itself is moved, even to a point farther away
// than the arm is long. A root has nothing above it and ends up the same way whatever depth is
// given.
TEST_F(joint_positioning_test, ik_with_depth_zero_places_the_joint_at_the_target)
{
    std::vector<joint*> arm = make_arm(2);
    arm.back()->move_by_ik(vector(5, 5, 5), 0);
    expect_near(arm.back()->pos(), vector(5, 5, 5));
    arm[0]->move_by_ik(vector(-1, 0, 0), 3);
    EXPECT_EQ(arm[0]->transform().translation, vector(-1, 0, 0));
}

TEST_F(joint_positioning_test, face_child_aims_the_z_axis_and_keeps_children_in_place)
{
    std::unique_ptr<joint> j(new joint(s, vector(1, 1, 1)));
    auto* a = new joint(s, vector(4, 1, 1));
    auto* b = new joint(s, vector(1, 3, 1));
    j->add_child(a, true);
    j->add_child(b, true);
    // The direction to a is +x, so the joint's z axis must turn there. The local transforms of
    // both children have to be rewritten to cancel the turn, or they would swing round with it.
    j->face_child(0);
    const vector z_axis = j->total_rotation().rotate(vector(0, 0, 1));
    expect_near(z_axis, vector(1, 0, 0));
    expect_near(a->pos(), vector(4, 1, 1));
    expect_near(b->pos(), vector(1, 3, 1));

    EXPECT_THROW_MESSAGE(j->face_child(2), std::out_of_range, "invalid child index");
    // Aims along the mean of unit directions, not of offsets: the children lie at (3, 0, 0) and
    // (0, 2, 0) from the joint, yet the result is the even diagonal (1, 1, 0) and not (3, 2, 0).
    j->face_children();
    expect_near(j->total_rotation().rotate(vector(0, 0, 1)), vector(1, 1, 0).get_normalized());
    expect_near(a->pos(), vector(4, 1, 1));
    expect_near(b->pos(), vector(1, 3, 1));
}

TEST_F(joint_positioning_test, face_child_edge_cases)
{
    std::unique_ptr<joint> ahead(new joint(s));
    ahead->add_child(new joint(s, vector(0, 0, 5)), true);
    ahead->face_child(0);
    EXPECT_EQ(ahead->transform().rotation, quaternion::identity());

    // The child lies opposite to the z axis, so a cross product gives no axis; the expected result
    // is half a turn about y.
    std::unique_ptr<joint> behind(new joint(s));
    auto* c = new joint(s, vector(0, 0, -5));
    behind->add_child(c, true);
    behind->face_child(0);
    EXPECT_NEAR(std::fabs(behind->transform().rotation.y()), 1.0f, 1e-5f);
    expect_near(c->pos(), vector(0, 0, -5));

    std::unique_ptr<joint> lonely(new joint(s));
    lonely->face_children();
    EXPECT_EQ(lonely->transform().rotation, quaternion::identity());

    // The two unit directions cancel to zero, which leaves nothing to aim at, so the rotation must
    // stay as it was.
    std::unique_ptr<joint> balanced(new joint(s));
    balanced->add_child(new joint(s, vector(2, 0, 0)), true);
    balanced->add_child(new joint(s, vector(-2, 0, 0)), true);
    balanced->face_children();
    EXPECT_EQ(balanced->transform().rotation, quaternion::identity());
}

} // namespace
} // namespace pelarn::test
