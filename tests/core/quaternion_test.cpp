/*
 * Compares quaternion results with values worked out by hand or with a second formula for the same
 * rotation. Components are given in the order w, x, y, z, and angles are in degrees. Results free
 * of rounding are compared with EXPECT_EQ, while most that pass through sines, roots or divisions
 * use the NEAR helpers. Most rotation tests start at from_rotation and go on to rotate,
 * to_rotation_matrix or slerp, so a mistake in from_rotation shows up in several tests at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/matrix.h"
#include "core/quaternion.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

TEST(quaternion, defaults_to_zero_and_names_identity)
{
    EXPECT_EQ(quaternion(), quaternion(0, 0, 0, 0));
    EXPECT_EQ(quaternion::zero(), quaternion(0, 0, 0, 0));
    EXPECT_EQ(quaternion::identity(), quaternion(1, 0, 0, 0));
    const quaternion q(1, vector(2, 3, 4));
    EXPECT_EQ(q, quaternion(1, 2, 3, 4));
    EXPECT_EQ(q.x(), 2.0f);
    EXPECT_EQ(q.y(), 3.0f);
    EXPECT_EQ(q.z(), 4.0f);
}

TEST(quaternion, hamilton_product_order)
{
    // Quaternion multiplication does not commute: i * j is k but j * i is -k, so swapped operands
    // fail here at once.
    const quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    EXPECT_EQ(i * j, k);
    EXPECT_EQ(j * i, quaternion(0, 0, 0, -1));
    // By components: w = 5 - 12 - 21 - 32 = -60, x = 6 + 10 + 24 - 28 = 12, y = 7 - 16 + 15 + 24 =
    // 30, z = 8 + 14 - 18 + 20 = 24.
    EXPECT_EQ(quaternion(1, 2, 3, 4) * quaternion(5, 6, 7, 8), quaternion(-60, 12, 30, 24));
    quaternion p(1, 2, 3, 4);
    p *= quaternion(5, 6, 7, 8);
    EXPECT_EQ(p, quaternion(-60, 12, 30, 24));
}

TEST(quaternion, scalar_operators)
{
    const quaternion q(1, 2, 3, 4);
    EXPECT_EQ(q * 2.0f, quaternion(2, 4, 6, 8));
    EXPECT_EQ(2.0f * q, quaternion(2, 4, 6, 8));
    EXPECT_EQ(q / 2.0f, quaternion(0.5f, 1, 1.5f, 2));
    quaternion r = q;
    r *= 3.0f;
    EXPECT_EQ(r, quaternion(3, 6, 9, 12));
    // Comparison has no tolerance: 4.0001f is a different float from 4, so the two quaternions are
    // unequal.
    EXPECT_NE(q, quaternion(1, 2, 3, 4.0001f));
}

TEST(quaternion, magnitude_conjugate_and_inverse)
{
    const quaternion q(1, 2, 3, 4);
    EXPECT_FLOAT_EQ(q.abs2(), 30.0f);
    EXPECT_FLOAT_EQ(q.abs(), std::sqrt(30.0f));
    EXPECT_EQ(q.conjugate(), quaternion(1, -2, -3, -4));
    // The inverse is the conjugate divided by abs2, here (1, -2, -3, -4) / 30, so the product has
    // w = 30 / 30 = 1 and no imaginary part.
    EXPECT_QUATERNION_NEAR(q * q.get_inverted(), quaternion::identity());
    quaternion r = q;
    r.invert();
    EXPECT_EQ(r, q.get_inverted());
    // Of a unit quaternion the inverse is the conjugate.
    const quaternion u = quaternion::from_rotation(37, vector(1, 2, 2) / 3.0f);
    EXPECT_QUATERNION_NEAR(u.get_inverted(), u.conjugate());
}

TEST(quaternion, normalize_leaves_zero_alone)
{
    // Dividing by a length of zero would give NaN, which equals nothing, so the exact comparison
    // below would fail.
    quaternion z;
    z.normalize();
    EXPECT_EQ(z, quaternion());
    EXPECT_EQ(quaternion(2, 0, 0, 0).get_normalized(), quaternion::identity());
    EXPECT_QUATERNION_NEAR(quaternion(1, 1, 1, 1).get_normalized(), quaternion(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(quaternion, from_rotation_takes_degrees_and_keeps_the_axis_length)
{
    const quaternion q = quaternion::from_rotation(90, vector(0, 0, 1));
    EXPECT_NEAR(q.abs(), 1.0f, 1e-6f);
    EXPECT_VECTOR_NEAR(q.rotate(vector(1, 0, 0)), vector(0, 1, 0));
    // The axis is not normalised: with half angle 45° this gives w ≈ 0.707 and z ≈ 2 · 0.707 =
    // 1.414. Callers who want a unit quaternion must pass a unit axis.
    const quaternion doubled = quaternion::from_rotation(90, vector(0, 0, 2));
    EXPECT_NEAR(doubled.abs2(), 2.5f, 1e-6f); // cos²45° + 4 sin²45°
}

TEST(quaternion, rotate_a_quaternion_turns_its_imaginary_part)
{
    const quaternion q = quaternion::from_rotation(90, vector(0, 0, 1));
    EXPECT_QUATERNION_NEAR(q.rotate(quaternion(0, 1, 0, 0)), quaternion(0, 0, 1, 0));
    // The real part 2 is carried over as it is, and the imaginary part (0, 0, 3) lies on the
    // rotation axis, so nothing changes.
    EXPECT_QUATERNION_NEAR(q.rotate(quaternion(2, 0, 0, 3)), quaternion(2, 0, 0, 3));
}

// The axis has to be of unit length, because from_rotation keeps a longer one and the quaternion
// would then turn by another angle than degrees.
struct rotation_case {
    float degrees;
    vector axis; // unit
    vector point;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// rotation_case; without it a failing case is printed as raw bytes.
void PrintTo(const rotation_case& c, std::ostream* os)
{
    *os << c.degrees << " deg about (" << c.axis << ") of (" << c.point << ")";
}

class quaternion_rotation : public ::testing::TestWithParam<rotation_case> {};

// Three independent formulas of the same rotation must agree: the quaternion
// sandwich, its matrix and the matrix builder's axis-angle rotation.
TEST_P(quaternion_rotation, rotate_matrix_and_axis_angle_agree)
{
    const rotation_case& c = GetParam();
    const quaternion q = quaternion::from_rotation(c.degrees, c.axis);
    matrix expected;
    expected.rotate(c.axis, c.degrees);
    EXPECT_VECTOR_NEAR(q.rotate(c.point), expected * c.point);
    EXPECT_VECTOR_NEAR(q.to_rotation_matrix() * c.point, expected * c.point);
}

// The three quarter turns carry x to y, y to z and z to x, which catches a wrong sign about each
// axis. The oblique axes are unit too: 0.36 + 0.64 = 1 and (1 + 4 + 4) / 9 = 1.
INSTANTIATE_TEST_SUITE_P(table, quaternion_rotation, ::testing::Values(
    rotation_case{90, vector(0, 0, 1), vector(1, 0, 0)},
    rotation_case{90, vector(1, 0, 0), vector(0, 1, 0)},
    rotation_case{90, vector(0, 1, 0), vector(0, 0, 1)},
    rotation_case{-30, vector(0, 1, 0), vector(1, 2, 3)},
    rotation_case{180, vector(0.6f, 0.8f, 0), vector(1, -1, 2)},
    rotation_case{123.4f, vector(1, 2, 2) / 3.0f, vector(-4, 0.5f, 7)},
    rotation_case{0, vector(0, 0, 1), vector(1, 2, 3)}));

TEST(quaternion, rotation_matrix_of_90_degrees_about_z_turns_x_into_y)
{
    const matrix m = quaternion::from_rotation(90, vector(0, 0, 1)).to_rotation_matrix();
    EXPECT_VECTOR_NEAR(m * vector(1, 0, 0), vector(0, 1, 0));
    EXPECT_TRUE(m.is_linear());
}

TEST(quaternion, rotation_matrix_normalises_first)
{
    // Normalised, (cos 45°, 0, 0, 2 sin 45°) turns by 2·acos(1/√5) ≈ 126.87° about z.
    const matrix m = quaternion::from_rotation(90, vector(0, 0, 2)).to_rotation_matrix();
    // Normalised, w = 1/√5 and z = 2/√5, so the cosine is w² - z² = 0.2 - 0.8 = -0.6 and the sine
    // is 2wz = 0.8.
    EXPECT_VECTOR_NEAR(m * vector(1, 0, 0), vector(-0.6f, 0.8f, 0));
    EXPECT_MATRIX_NEAR(quaternion(2, 0, 0, 0).to_rotation_matrix(), matrix::identity());
}

TEST(quaternion, text_form_is_w_x_y_z)
{
    std::ostringstream os;
    os << quaternion(1, -2, 0.5f, 4);
    EXPECT_EQ(os.str(), "1 -2 0.5 4");
    std::istringstream is("1 -2\n 0.5 4");
    quaternion q;
    is >> q;
    EXPECT_TRUE(is);
    EXPECT_EQ(q, quaternion(1, -2, 0.5f, 4));
    // The fourth read hits the end of the text and sets failbit. q has to keep its earlier value,
    // so the numbers read up to then must not reach it.
    std::istringstream bad("1 2 3");
    bad >> q;
    EXPECT_TRUE(bad.fail());
    EXPECT_EQ(q, quaternion(1, -2, 0.5f, 4));
}

TEST(quaternion, slerp_runs_from_p_to_q)
{
    const quaternion p = quaternion::from_rotation(30, vector(0, 1, 0));
    const quaternion q = quaternion::from_rotation(120, vector(0, 1, 0));
    // The ends are the inputs themselves, not the relative rotation.
    EXPECT_EQ(quaternion::slerp(p, q, 0), p);
    EXPECT_EQ(quaternion::slerp(p, q, 1), q);
    // Both ends turn about y, so only the angle is interpolated: 30 + 0.5 · 90 = 75.
    EXPECT_QUATERNION_NEAR(quaternion::slerp(p, q, 0.5f), quaternion::from_rotation(75, vector(0, 1, 0)));
    EXPECT_QUATERNION_NEAR(quaternion::slerp(quaternion::identity(), quaternion::from_rotation(90, vector(0, 0, 1)), 0.25f),
                           quaternion::from_rotation(22.5f, vector(0, 0, 1)));
    // Equal ends give that rotation all along.
    EXPECT_QUATERNION_NEAR(quaternion::slerp(p, p, 0.3f), p);
}

TEST(quaternion, from_rotation_matrix_takes_every_branch)
{
    // Hides the outer rotation_case inside this test and has no point. The trace of a rotation
    // matrix is 1 + 2 cos(angle): about 2.53 at 40°, but -1 at 180°, where w is 0 and cannot serve
    // as a divisor.
    struct rotation_case {
        float degrees;
        vector axis;
    };
    // Small angles take the trace branch; 180-degree turns about x, y and z the
    // other three.
    const rotation_case cases[] = {{0, vector(1, 0, 0)},     {40, vector(1, 2, 3)},  {180, vector(1, 0, 0)},
                                   {180, vector(0, 1, 0)},   {180, vector(0, 0, 1)}, {170, vector(0.2f, -1, 0.1f)}};
    for (const rotation_case& c : cases) {
        // The table holds axes such as (1, 2, 3) with length √14, so they are normalised before
        // use.
        const quaternion q = quaternion::from_rotation(c.degrees, c.axis.get_normalized());
        const quaternion back = quaternion::from_rotation_matrix(q.to_rotation_matrix());
        // q and -q are the same rotation.
        const quaternion same = back.w * q.w + dot_product(back.v, q.v) < 0 ? back * -1.0f : back;
        EXPECT_QUATERNION_NEAR(same, q) << c.degrees;
    }
    EXPECT_EQ(quaternion::from_rotation_matrix(matrix::identity()), quaternion::identity());
}

} // namespace
} // namespace pelarn
