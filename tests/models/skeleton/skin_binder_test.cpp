// The rigid and the smooth skin binders, as tables of joint distances and weights.
#include <gtest/gtest.h>

#include <cmath>

#include "models/skeleton/skeleton_test_fixture.h"
#include "models/skin/rigid_skin_binder.h"
#include "models/skin/smooth_skin_binder.h"

namespace pelarn::test {
namespace {

// One row of the table. The expected weights stand in the same order as the distances, and since a
// max_joint of 0 selects the rigid binder, the smooth case that asks for no joint uses -1.
struct binder_case {
    const char* what;
    std::vector<float> distances;
    int max_joint;  // 0 for the rigid binder
    float falloff_rate;
    std::vector<float> weights;
};

// GoogleTest finds this by name and prints the description of a failing case instead of its raw
// bytes.
void PrintTo(const binder_case& c, std::ostream* os)
{
    *os << c.what;
}

class skin_binder_test : public skeleton_test, public ::testing::WithParamInterface<binder_case> {};

// Lone joints on the x axis at the given distances from the origin.
std::vector<joint*> joints_at(skeleton& s, const std::vector<float>& distances)
{
    std::vector<joint*> list;
    // A separate chain for each distance gives roots without children. In a single chain there
    // would be bones between the joints, and a bone can be nearer to the point than its joint.
    for (float d : distances) list.push_back(skeleton_test::add_chain(s, {{d, 0, 0}})[0]);
    return list;
}

TEST_P(skin_binder_test, weights_for_a_point_at_the_origin)
{
    const binder_case& c = GetParam();
    skeleton s;
    const std::vector<joint*> joints = joints_at(s, c.distances);
    // The starting value of 0.5 shows that the binder overwrites each entry, including those that
    // must end at zero.
    std::vector<float> weights(joints.size(), 0.5f);
    if (c.max_joint == 0) {
        rigid_skin_binder binder;
        binder.bind(vector(), joints, weights);
    } else {
        smooth_skin_binder binder;
        binder.set_max_joint(c.max_joint);
        binder.set_falloff_rate(c.falloff_rate);
        binder.bind(vector(), joints, weights);
    }
    ASSERT_EQ(weights.size(), c.weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        EXPECT_FALSE(std::isnan(weights[i]));
        EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << i;
    }
}

// The sum of 1 / d to the tenth power for distances 1, 2 and 3. The expected weights of the
// defaults case rest on it, so they change with the default falloff rate.
const float default_sum = 1.0f + 1.0f / 1024.0f + 1.0f / 59049.0f;

// A smooth weight is 1 / d to the falloff rate, divided by the sum over the nearest max_joint
// joints. Distances 1, 2 and 4 with two joints and rate 1 give 1 and 0.5, so 2/3, 1/3 and 0. With
// rate 2, distances 1 and 2 give 1 and 0.25, so 0.8 and 0.2.
INSTANTIATE_TEST_SUITE_P(
    cases, skin_binder_test,
    ::testing::Values(
        binder_case{"rigid, a tie goes to the first", {2, 2}, 0, 0, {1, 0}},
        binder_case{"rigid, the nearest", {5, 1, 3}, 0, 0, {0, 1, 0}},
        binder_case{"smooth, two of three", {1, 2, 4}, 2, 1.0f, {2.0f / 3.0f, 1.0f / 3.0f, 0}},
        binder_case{"smooth, squared falloff", {1, 2}, 3, 2.0f, {0.8f, 0.2f}},
        binder_case{"smooth, more joints asked than there are", {1, 1}, 10, 1.0f, {0.5f, 0.5f}},
        binder_case{"smooth, flat falloff shares equally", {1, 3, 9}, 3, 0.0f, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
        binder_case{"smooth, no joint asked", {1, 3}, -1, 1.0f, {0, 0}},
        binder_case{"smooth defaults",
                    {1, 2, 3},
                    smooth_skin_binder::default_max_joint,
                    smooth_skin_binder::default_falloff_rate,
                    {1.0f / default_sum, 1.0f / 1024.0f / default_sum, 1.0f / 59049.0f / default_sum}},
        // A vertex on a joint would divide infinity by infinity.
        binder_case{"smooth, a vertex on a joint", {0, 1, 2}, 3, 10.0f, {1, 0, 0}},
        binder_case{"smooth, a vertex on two joints", {0, 0, 2}, 3, 1.0f, {0.5f, 0.5f, 0}},
        binder_case{"smooth, a vertex almost on a joint", {1e-30f, 1, 2}, 3, 10.0f, {1, 0, 0}}));

TEST_F(skeleton_test, a_vertex_on_a_bone_goes_wholly_to_that_bone)
{
    skeleton s;
    std::vector<joint*> arm = add_chain(s, {{0, 0, 0}, {0, 10, 0}});
    std::vector<joint*> joints = arm;
    joints.push_back(add_chain(s, {{20, 0, 0}})[0]);
    std::vector<float> weights(3, 0.0f);
    smooth_skin_binder binder;
    // The point lies on the bone from (0, 0, 0) to (0, 10, 0), which counts for the parent joint.
    // The parent gets all the weight although it is 4 away, and the child at the other end gets
    // none.
    binder.bind(vector(0, 4, 0), joints, weights);
    EXPECT_EQ(weights, (std::vector<float>{1, 0, 0}));
}

} // namespace
} // namespace pelarn::test
