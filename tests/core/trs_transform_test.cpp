/*
 * Checks the transform made of a translation, a rotation and a scale: its matrices, its
 * composition, its equality and its text form. Points are scaled first, then rotated, then moved.
 * Composition keeps only the right operand's scale, so it equals the matrix product when the left
 * operand has scale 1, and the tests cover both situations.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/matrix.h"
#include "core/trs_transform.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

// Turns x into y, which keeps the expected values below easy to work out by hand.
const quaternion quarter_turn_z = quaternion::from_rotation(90, vector(0, 0, 1));

TEST(trs_transform, defaults_to_the_transform_that_does_nothing)
{
    const trs_transform t;
    EXPECT_EQ(t.translation, vector(0, 0, 0));
    EXPECT_EQ(t.rotation, quaternion(1, 0, 0, 0));
    EXPECT_EQ(t.scale, vector(1, 1, 1));
    EXPECT_MATRIX_NEAR(t.matrix(), matrix::identity());
}

TEST(trs_transform, component_matrices)
{
    const trs_transform t(vector(1, 2, 3), quarter_turn_z, vector(4, 5, 6));
    EXPECT_VECTOR_NEAR(t.scale_matrix() * vector(1, 1, 1), vector(4, 5, 6));
    EXPECT_TRUE(t.scale_matrix().is_linear());
    EXPECT_VECTOR_NEAR(t.rotation_matrix() * vector(1, 0, 0), vector(0, 1, 0));
    EXPECT_VECTOR_NEAR(t.translation_matrix() * vector(0, 0, 0), vector(1, 2, 3));
    EXPECT_VECTOR_NEAR(t.translation_matrix() * vector(1, 1, 1), vector(2, 3, 4));
}

struct apply_case {
    const char* what;
    trs_transform t;
    vector point;
    vector expected;
};
// Prints the case by its description; googletest picks it up through the namespace of apply_case.
void PrintTo(const apply_case& c, std::ostream* os) { *os << c.what; }

class trs_transform_matrix : public ::testing::TestWithParam<apply_case> {};

TEST_P(trs_transform_matrix, scales_then_rotates_then_moves)
{
    EXPECT_VECTOR_NEAR(GetParam().t.matrix() * GetParam().point, GetParam().expected);
}

// The numbers depend on the order of the steps. In "all three", (1, 0, 0) is scaled to (2, 0, 0),
// turned to (0, 2, 0) and moved to (0, 2, 5); turning before scaling would end at (0, 1, 5). In
// "scale and move", x is 1 · 2 + 1 = 3, while moving first would give 4.
INSTANTIATE_TEST_SUITE_P(table, trs_transform_matrix, ::testing::Values(
    apply_case{"scale and move", trs_transform(vector(1, 0, 0), quaternion::identity(), vector(2, 2, 2)),
               vector(1, 1, 1), vector(3, 2, 2)},
    apply_case{"all three", trs_transform(vector(0, 0, 5), quarter_turn_z, vector(2, 1, 1)),
               vector(1, 0, 0), vector(0, 2, 5)},
    apply_case{"rotation does not touch the translation",
               trs_transform(vector(3, 0, 0), quarter_turn_z, vector(1, 1, 1)), vector(0, 0, 0),
               vector(3, 0, 0)}));

TEST(trs_transform, composition_keeps_the_right_operands_scale)
{
    trs_transform a(vector(0, 0, 0), quaternion::identity(), vector(2, 2, 2));
    // The left scale still acts on the right translation, 2 · 1 = 2, but is then dropped: the
    // result has scale 1, not 2 · 1.
    a *= trs_transform(vector(1, 0, 0), quaternion::identity(), vector(1, 1, 1));
    EXPECT_VECTOR_NEAR(a.translation, vector(2, 0, 0));
    EXPECT_EQ(a.scale, vector(1, 1, 1));
}

TEST(trs_transform, composition_carries_the_child_through_the_parent_rotation)
{
    const trs_transform parent(vector(1, 1, 1), quarter_turn_z, vector(3, 3, 3));
    const trs_transform child(vector(1, 0, 0), quarter_turn_z, vector(0.5f, 1, 2));
    const trs_transform c = parent * child;
    // The child's translation (1, 0, 0) is scaled by 3 to (3, 0, 0), turned to (0, 3, 0) and moved
    // by (1, 1, 1) to (1, 4, 1). The two quarter turns add up to 180 degrees.
    EXPECT_VECTOR_NEAR(c.translation, vector(1, 4, 1));
    EXPECT_QUATERNION_NEAR(c.rotation, quaternion::from_rotation(180, vector(0, 0, 1)));
    EXPECT_EQ(c.scale, vector(0.5f, 1, 2));
}

TEST(trs_transform, without_parent_scale_composition_is_the_matrix_product)
{
    // With a parent scale of 1 nothing is lost by dropping it, so both ways must agree even though
    // the child's scale is uneven.
    const trs_transform parent(vector(1, -2, 3), quaternion::from_rotation(40, vector(0, 0.6f, 0.8f)),
                               vector(1, 1, 1));
    const trs_transform child(vector(-1, 0.5f, 2), quaternion::from_rotation(-75, vector(1, 0, 0)),
                              vector(2, 3, 0.5f));
    EXPECT_MATRIX_NEAR((parent * child).matrix(), parent.matrix() * child.matrix());
}

TEST(trs_transform, equality_compares_all_ten_numbers)
{
    const trs_transform t(vector(1, 2, 3), quaternion(1, 0, 0, 0), vector(1, 1, 1));
    // Each unequal case below changes one number, in the translation, the rotation and the scale
    // in turn.
    EXPECT_EQ(t, trs_transform(vector(1, 2, 3), quaternion(1, 0, 0, 0), vector(1, 1, 1)));
    EXPECT_NE(t, trs_transform(vector(1, 2, 4), quaternion(1, 0, 0, 0), vector(1, 1, 1)));
    EXPECT_NE(t, trs_transform(vector(1, 2, 3), quaternion(1, 0, 0, 1), vector(1, 1, 1)));
    EXPECT_NE(t, trs_transform(vector(1, 2, 3), quaternion(1, 0, 0, 0), vector(1, 1, 2)));
}

TEST(trs_transform, text_form_is_ten_numbers_without_trailing_blank)
{
    const trs_transform t(vector(1, 2, 3), quaternion(0.5f, 0, -1, 0), vector(4, 5, 6));
    std::ostringstream os;
    os << t;
    // The order is translation, then rotation as w, x, y, z, then scale.
    EXPECT_EQ(os.str(), "1 2 3 0.5 0 -1 0 4 5 6");
    std::istringstream is(os.str());
    trs_transform r;
    is >> r;
    EXPECT_TRUE(is);
    EXPECT_EQ(r, t);
    // Only nine numbers: the tenth read fails and sets failbit.
    std::istringstream bad("1 2 3 0.5 0 -1 0 4 5");
    bad >> r;
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(r, t);
}

} // namespace
} // namespace pelarn
