/*
 * Checks the geometry derived from an eye position, a focus, a zoom and a roll: distance, angles,
 * axes, movements, and the matrices between the scene and the film. Two cameras serve as starting
 * points. The default one looks obliquely at the origin, so all three components of its direction
 * take part; the other sits on the z axis at distance 100, so its results can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/angle.h"
#include "core/camera_state.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

// Positions a few thousand units from the origin carry errors of about 1e-4.
constexpr float scene_tolerance = 1e-2f;

camera_state looking_down_minus_z()
{
    camera_state c;
    c.pos = vector(0, 0, 100);
    c.focus = vector(0, 0, 0);
    return c;
}

TEST(camera_state, defaults)
{
    const camera_state c;
    EXPECT_EQ(c.pos, vector(1000, 1000, 1000));
    EXPECT_EQ(c.focus, vector(0, 0, 0));
    EXPECT_EQ(c.zoom, 35.0f);
    EXPECT_EQ(c.roll, 0.0f);
    EXPECT_FALSE(c.orthogonal);
}

TEST(camera_state, default_looks_toward_the_origin_from_above)
{
    const camera_state c;
    EXPECT_NEAR(c.distance(), std::sqrt(3.0f) * 1000, scene_tolerance);
    const float third = -1.0f / std::sqrt(3.0f);
    EXPECT_VECTOR_NEAR(c.direction(), vector(third, third, third));
    // The vertical angle is measured from the +y axis to the viewing direction, so looking down
    // gives more than a quarter turn: acos(-0.577) is about 2.19.
    EXPECT_NEAR(c.vertical_angle(), std::acos(third), 1e-5f);
    // The x and z parts of the direction are equal and negative, which puts the horizontal angle
    // at -135 degrees.
    EXPECT_NEAR(c.horizontal_angle(), -3 * pi / 4, 1e-5f);
    const vector up = c.up();
    EXPECT_GT(up.y, 0.0f);
    EXPECT_NEAR(up.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(dot_product(up, c.direction()), 0.0f, 1e-5f);
    const vector right = c.right();
    EXPECT_NEAR(dot_product(right, up), 0.0f, 1e-5f);
    EXPECT_NEAR(right.y, 0.0f, 1e-5f); // no roll: the right hand stays level
}

TEST(camera_state, coincident_eye_and_focus_have_no_direction)
{
    camera_state c;
    c.focus = c.pos;
    // Normalizing a zero-length difference would divide by zero; the zero vector is expected
    // instead of NaN.
    EXPECT_EQ(c.direction(), vector(0, 0, 0));
    EXPECT_EQ(c.distance(), 0.0f);
}

struct roll_case {
    float roll;
    vector up;
    vector right;
};
// GoogleTest finds this overload through the argument's namespace and prints it for a failing row
// in place of the struct's raw bytes.
void PrintTo(const roll_case& c, std::ostream* os) { *os << "roll " << c.roll; }

class camera_state_roll : public ::testing::TestWithParam<roll_case> {};

TEST_P(camera_state_roll, turns_up_and_right_about_the_viewing_direction)
{
    camera_state c = looking_down_minus_z();
    c.roll = GetParam().roll;
    EXPECT_VECTOR_NEAR(c.up(), GetParam().up);
    EXPECT_VECTOR_NEAR(c.right(), GetParam().right);
}

// Roll is in degrees and turns clockwise as the viewer sees it: at 90, up moves from +y to +x,
// where right was, and right moves to -y.
INSTANTIATE_TEST_SUITE_P(table, camera_state_roll, ::testing::Values(
    roll_case{0, vector(0, 1, 0), vector(1, 0, 0)},
    roll_case{90, vector(1, 0, 0), vector(0, -1, 0)},
    roll_case{180, vector(0, -1, 0), vector(-1, 0, 0)}));

TEST(camera_state, turn_camera_orbits_the_eye_around_the_focus)
{
    camera_state c;
    const float d = c.distance(), e = c.vertical_angle(), h = c.horizontal_angle();
    // The default vertical angle of about 2.19 plus 0.1 stays below the upper limit of 3.14, so
    // the full turn is made and the call returns true.
    EXPECT_TRUE(c.turn_camera(0.1f, 0.2f));
    EXPECT_EQ(c.focus, vector(0, 0, 0));
    EXPECT_NEAR(c.distance(), d, scene_tolerance);
    EXPECT_NEAR(c.vertical_angle(), e + 0.1f, 1e-5f);
    EXPECT_NEAR(c.horizontal_angle(), h + 0.2f, 1e-5f);
}

TEST(camera_state, turn_camera_clamps_the_vertical_angle)
{
    camera_state c;
    // A turn that hits a limit returns false but still moves the camera as far as the limit. The
    // limits 3.14 and 0.01 stop just short of pi and 0, where the view would run along the y axis
    // and the horizontal angle would have no meaning.
    EXPECT_FALSE(c.turn_camera(10, 0));
    EXPECT_NEAR(c.vertical_angle(), 3.14f, 1e-4f);
    EXPECT_GT(c.pos.y, 0.999f * c.distance()); // almost straight above the focus
    EXPECT_LT(c.direction().y, -0.999f);       // looking down
    EXPECT_FALSE(c.turn_camera(-10, 0));
    EXPECT_NEAR(c.vertical_angle(), 0.01f, 1e-4f);
}

TEST(camera_state, turn_focus_turns_the_view_around_the_eye)
{
    camera_state c;
    const float d = c.distance(), e = c.vertical_angle(), h = c.horizontal_angle();
    EXPECT_TRUE(c.turn_focus(0.1f, 0.2f));
    EXPECT_EQ(c.pos, vector(1000, 1000, 1000));
    EXPECT_NEAR(c.distance(), d, scene_tolerance);
    // The signs are opposite to those of turn_camera: a positive amount lowers both angles. That
    // is why the turn by +10 below ends at the lower limit, 0.01, and not at 3.14.
    EXPECT_NEAR(c.vertical_angle(), e - 0.1f, 1e-5f);
    EXPECT_NEAR(c.horizontal_angle(), h - 0.2f, 1e-5f);
    EXPECT_FALSE(c.turn_focus(10, 0));
    EXPECT_NEAR(c.vertical_angle(), 0.01f, 1e-4f);
}

struct dolly_case {
    float amount;
    float distance;
};
void PrintTo(const dolly_case& c, std::ostream* os) { *os << "forward " << c.amount; }

class camera_state_move_forward : public ::testing::TestWithParam<dolly_case> {};

TEST_P(camera_state_move_forward, moves_along_the_view_but_never_closer_than_zoom)
{
    camera_state c = looking_down_minus_z();
    c.move_forward(GetParam().amount);
    EXPECT_NEAR(c.distance(), GetParam().distance, 1e-4f);
    EXPECT_EQ(c.focus, vector(0, 0, 0));
    EXPECT_VECTOR_NEAR(c.direction(), vector(0, 0, -1));
}

// The eye starts 100 from the focus with a zoom of 35. Forward 40 leaves 60, back 50 gives 150,
// and 65 lands exactly on the limit; 1000 would pass through the focus and stops at 35.
INSTANTIATE_TEST_SUITE_P(table, camera_state_move_forward, ::testing::Values(
    dolly_case{40, 60},
    dolly_case{-50, 150},
    dolly_case{65, 35},
    dolly_case{1000, 35}));

TEST(camera_state, view_matrix_puts_the_eye_at_the_origin_looking_along_minus_z)
{
    const camera_state c;
    const matrix v = c.view_matrix();
    EXPECT_VECTOR_WITHIN(v * c.pos, vector(0, 0, 0), scene_tolerance);
    EXPECT_VECTOR_WITHIN(v * c.focus, vector(0, 0, -c.distance()), scene_tolerance);
    // Up is a direction, so it goes through the linear part alone; the translation that moves the
    // eye to the origin would spoil it.
    EXPECT_VECTOR_NEAR(v.linear_transform(c.up()), vector(0, 1, 0));
    EXPECT_MATRIX_NEAR(c.inverse_view_matrix() * v, matrix::identity());
    EXPECT_NEAR(c.depth_of(c.focus), c.distance(), scene_tolerance);
}

TEST(camera_state, perspective_projection_divides_by_depth)
{
    const camera_state c = looking_down_minus_z();
    const matrix p = c.projection_matrix();
    EXPECT_EQ(p(2, 2), -1.0f);
    // This element makes w equal depth / 35. At depth 100 w is 100/35, so x = 10 becomes 3.5 and y
    // = 5 becomes 1.75. The z result is 100 / w = 35, and it would be 35 at other depths too,
    // because depth cancels out.
    EXPECT_EQ(p(3, 2), -1.0f / 35);
    EXPECT_EQ(p(3, 3), 0.0f);
    // View space (10, 5, -100) is drawn at zoom/100 of its size.
    EXPECT_VECTOR_NEAR(c.view_projection_matrix() * vector(10, 5, 0), vector(3.5f, 1.75f, 35));
}

TEST(camera_state, orthogonal_projection_keeps_x_and_y)
{
    camera_state c = looking_down_minus_z();
    c.orthogonal = true;
    const matrix p = c.projection_matrix();
    EXPECT_EQ(p(3, 2), 0.0f);
    EXPECT_EQ(p(3, 3), 1.0f);
    // Here w stays 1, so x and y keep their size and z carries the depth of 100.
    EXPECT_VECTOR_NEAR(c.view_projection_matrix() * vector(10, 5, 0), vector(10, 5, 100));
    // Without a division by depth the point makes no difference, so the matrix is the plain
    // projection.
    EXPECT_EQ(c.projection_matrix_at(vector(1, 2, 3)), p);
}

TEST(camera_state, projection_at_a_point_undoes_the_projection_at_its_depth)
{
    camera_state perspective;
    // An off-origin focus and a roll bring translation and rotation about the view into the round
    // trip.
    perspective.focus = vector(10, -20, 30);
    perspective.roll = 25;
    camera_state orthogonal = perspective;
    orthogonal.orthogonal = true;
    for (const camera_state& c : {perspective, orthogonal}) {
        for (const vector& p : {vector(0, 0, 0), vector(100, 50, -30), vector(-200, 10, 400)}) {
            const vector on_film = c.view_projection_matrix() * p;
            // In perspective the film position no longer tells the depth, so the inverse has to be
            // built for the depth of p itself.
            EXPECT_VECTOR_WITHIN(c.inverse_view_projection_at(p) * on_film, p, scene_tolerance);
        }
    }
    // The point at z = 30 lies 100 - 30 = 70 from the eye, and zoom over depth is 35 / 70 = 0.5.
    EXPECT_NEAR(looking_down_minus_z().projection_matrix_at(vector(0, 0, 30))(3, 3), 0.5f, 1e-6f);
}

} // namespace
} // namespace pelarn
