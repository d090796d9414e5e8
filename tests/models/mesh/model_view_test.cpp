// The headless model view: directions per type, the window mapping of the axis and
// perspective views against hand-computed pixels, the render frame and its limits.
#include <cmath>
#include <limits>

#include "models/mesh/mesh_view_fixture.h"
#include "models/model_view_camera_impl.h"
#include "models/model_view_services.h"
#include "rendering/renderer_image_size.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class model_view_test : public mesh_view_test {};

// The start value is a pixel no test expects, so a failed projection also shows in the caller's
// comparison. The check is EXPECT_TRUE because googletest's ASSERT macros cannot be used in a
// function that returns a value.
screen_point projected(const model_view& view, const vector& p)
{
    screen_point q(-999, -999);
    EXPECT_TRUE(view.project(p, q));
    return q;
}

// The up vector has to be perpendicular to the view direction, so top and bottom, which look along
// y, take theirs from the z axis while the others use +y.
TEST_F(model_view_test, axis_types_look_along_their_axes)
{
    model_view view;
    const struct {
        model_view_type type;
        vector direction, up;
    } cases[] = {
        {model_view_type::left, {1, 0, 0}, {0, 1, 0}},    {model_view_type::right, {-1, 0, 0}, {0, 1, 0}},
        {model_view_type::bottom, {0, 1, 0}, {0, 0, 1}},  {model_view_type::top, {0, -1, 0}, {0, 0, -1}},
        {model_view_type::back, {0, 0, 1}, {0, 1, 0}},    {model_view_type::front, {0, 0, -1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        view.set_type(c.type);
        EXPECT_EQ(view.view_direction(), c.direction) << static_cast<int>(c.type);
        EXPECT_EQ(view.view_up(), c.up) << static_cast<int>(c.type);
        EXPECT_FALSE(view.is_perspective());
        EXPECT_EQ(view.camera(), nullptr);
        // An axis view has no eye that points could be behind, so its depth range reaches equally
        // far to both sides.
        EXPECT_EQ(view.near_limit(), -50000.0f);
    }
    EXPECT_EQ(view.depth_limit(), 50000.0f);
}

// set_type accepts the value without complaint. The error comes from the first call that has to
// choose a direction or an up vector, and the two calls throw different texts.
TEST_F(model_view_test, an_unknown_type_is_a_logic_error)
{
    model_view view;
    view.set_type(static_cast<model_view_type>(8));
    EXPECT_THROW_MESSAGE(view.view_direction(), std::logic_error, "invalid model view type");
    EXPECT_THROW_MESSAGE(view.view_up(), std::logic_error, "invalid model_view_type");
}

TEST_F(model_view_test, the_axis_view_maps_world_units_to_pixels_around_the_centre)
{
    const auto view = axis_view();
    EXPECT_EQ(projected(*view, vector(0, 0, 0)), screen_point(100, 50));
    EXPECT_EQ(projected(*view, vector(10, 20, 5)), screen_point(110, 30));
    // Depth is 1 - z, here 1 - (-2) = 3; x and y play no part.
    EXPECT_FLOAT_EQ(view->depth_of(vector(3, 4, -2)), 3.0f);
    // Truncation toward zero: -0.5 pixels left of x = 0 lands on pixel 0.
    model_view::set_center(vector(100, 0, 0));
    EXPECT_EQ(projected(*view, vector(-0.5f, 0, 0)), screen_point(0, 50));
    EXPECT_FLOAT_EQ(view->pixels_to_world(1.0f, vector()), 1.0f);
    // At 4 units per pixel, 1 pixel is 4 units and 8 units are 2 pixels, so the two conversions
    // undo each other.
    model_view::set_mm_per_pixel(4.0f);
    EXPECT_FLOAT_EQ(view->pixels_to_world(1.0f, vector()), 4.0f);
    EXPECT_FLOAT_EQ(view->world_to_pixels(8.0f, vector()), 2.0f);
}

// The lower bound keeps the scale above 0, as world_to_pixels divides by it.
TEST_F(model_view_test, mm_per_pixel_is_clamped)
{
    model_view::set_mm_per_pixel(1000.0f);
    EXPECT_EQ(model_view::mm_per_pixel(), 100.0f);
    model_view::set_mm_per_pixel(0.0f);
    EXPECT_EQ(model_view::mm_per_pixel(), 0.01f);
}

TEST_F(model_view_test, the_perspective_view_divides_by_the_depth)
{
    const auto view = perspective_view();
    EXPECT_TRUE(view->is_perspective());
    EXPECT_TRUE(view->divides_by_depth());
    EXPECT_EQ(view->near_limit(), 40.0f);
    // View and render image are both 4:3, and equal proportions count as fitting the height.
    EXPECT_FALSE(view->render_frame_fits_width());
    // The angle is vertical: half the film height of 24 over the zoom of 40 gives atan(0.3), about
    // 33.4 degrees in full.
    EXPECT_NEAR(view->field_of_view(), 2.0 * std::atan(12.0 / 40.0) * 180.0 / 3.14159265358979, 1e-4);
    EXPECT_EQ(projected(*view, vector(0, 0, 0)), screen_point(200, 150));
    // Half-pixel positions keep float rounding away from the truncation.
    EXPECT_EQ(projected(*view, vector(10.1f, 4.1f, 0)), screen_point(250, 129));
    // At depth 50 the factor is 500 / 50 = 10, so x = 200 + 100.5 and y = 150 - 5.5, which
    // truncate to 300 and 144.
    EXPECT_EQ(projected(*view, vector(10.05f, 0.55f, 50)), screen_point(300, 144));
    EXPECT_FLOAT_EQ(view->depth_of(vector(0, 0, 50)), 50.0f);
    // One pixel at depth 100 is 100 / 40 * 24 / 300 world units.
    EXPECT_NEAR(view->pixels_to_world(1.0f, vector()), 0.2f, 1e-6);
}

// When the width limits the frame, the film width of 24 * 4 / 3 = 32 spans the 200 pixels. The
// view is twice as tall as wide, so it sees 64 film units in height, and half of that over 40 is
// 0.8.
TEST_F(model_view_test, a_tall_view_fits_the_render_frame_to_its_width)
{
    const auto view = perspective_view();
    view->set_client_size(200, 400);
    EXPECT_TRUE(view->render_frame_fits_width());
    EXPECT_NEAR(view->field_of_view(), 2.0 * std::atan(12.0 * (4.0 / 3.0) * 2.0 / 40.0) * 180.0 / 3.14159265358979,
                1e-4);
    // An image width of 0 gives no usable proportions. The view must still answer, and reports a
    // fit to the width even at its usual size.
    renderer_image_size::set_source([](int& w, int& h) {
        w = 0;
        h = 300;
    });
    EXPECT_TRUE(perspective_view()->render_frame_fits_width());
}

// The eye is at z = 100, so z = 150 lies behind it and z = 100 has depth 0, by which nothing can
// be divided. On failure the output pixel keeps its old value, and even a range of 1000 pixels
// finds no hit.
TEST_F(model_view_test, a_point_behind_the_eye_has_no_window_pixel)
{
    const auto view = perspective_view();
    screen_point q(7, 7);
    EXPECT_FALSE(view->project(vector(10, 0, 150), q));
    EXPECT_FALSE(view->project(vector(10, 0, 100), q));
    EXPECT_EQ(q, screen_point(7, 7));
    EXPECT_FALSE(view->hit_test_point(screen_point(200, 150), 1000, vector(0, 0, 150), nullptr));
}

// Converting a float beyond the range of int is undefined in C++, so the clamp has to come before
// the conversion. Window y grows downward, so a large negative world y ends at the largest int.
TEST_F(model_view_test, far_points_are_clamped_and_non_finite_ones_have_no_pixel)
{
    const auto view = axis_view();
    screen_point q;
    ASSERT_TRUE(view->project(vector(1e20f, -1e20f, 0), q));
    EXPECT_EQ(q, screen_point(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
    ASSERT_TRUE(view->project(vector(-1e20f, 1e20f, 0), q));
    EXPECT_EQ(q, screen_point(std::numeric_limits<int>::min(), std::numeric_limits<int>::min()));
    EXPECT_FALSE(view->project(vector(std::numeric_limits<float>::quiet_NaN(), 0, 0), q));
    EXPECT_FALSE(view->project(vector(std::numeric_limits<float>::infinity(), 0, 0), q));
    // The clamped far point is nowhere near the window, whatever the range.
    EXPECT_FALSE(view->hit_test_point(screen_point(100, 50), 1 << 30, vector(1e20f, 0, 0), nullptr));
}

TEST_F(model_view_test, screen_space_hit_tests_report_depths_within_the_limits)
{
    const auto view = axis_view();
    float depth = 0.0f;
    // Exactly on the range circle: (3, 4) is 5 pixels away.
    EXPECT_TRUE(view->hit_test_point(screen_point(103, 46), 5, vector(0, 0, -4), &depth));
    // The depth is that of the point, 1 - (-4) = 5; that it equals the range is chance.
    EXPECT_FLOAT_EQ(depth, 5.0f);
    EXPECT_FALSE(view->hit_test_point(screen_point(103, 46), 4, vector(0, 0, 0), nullptr));
    // A range below 1 still picks the pixel under the pointer.
    EXPECT_TRUE(view->hit_test_point(screen_point(100, 50), 0, vector(0, 0, 0), nullptr));
    // A range of -3 acts like 1: one pixel away is a hit, two pixels away is not.
    EXPECT_TRUE(view->hit_test_point(screen_point(101, 50), -3, vector(0, 0, 0), nullptr));
    EXPECT_FALSE(view->hit_test_point(screen_point(102, 50), -3, vector(0, 0, 0), nullptr));
    // The point is right under the pointer, but its depth of 60001 is beyond the limit of 50000.
    EXPECT_FALSE(view->hit_test_point(screen_point(100, 50), 5, vector(0, 0, -60000), nullptr));

    // The segment runs from pixel (100, 50) to (110, 50). The nearest point is its middle, 2
    // pixels away, and the depth is halfway between 1 and 11.
    EXPECT_TRUE(view->hit_test_segment(screen_point(105, 52), 2, vector(0, 0, 0), vector(10, 0, -10), &depth));
    EXPECT_FLOAT_EQ(depth, 1.0f + 5.0f);
    EXPECT_FALSE(view->hit_test_segment(screen_point(105, 53), 2, vector(0, 0, 0), vector(10, 0, 0), nullptr));
    EXPECT_TRUE(view->hit_test_triangle(screen_point(102, 48), vector(0, 0, 0), vector(10, 0, -10),
                                        vector(0, 10, -20), &depth));
    // Pixel (102, 48) is world (2, 2), which weights the corners 0.6, 0.2 and 0.2. Their depths
    // are 1, 11 and 21, so the result is 0.6 + 2.2 + 4.2 = 7.
    EXPECT_FLOAT_EQ(depth, 1.0f + 0.2f * 10.0f + 0.2f * 20.0f);
}

TEST_F(model_view_test, services_not_installed_are_the_views_own_geometry)
{
    // An empty set of services removes any installed one, so the calls below must fall back to the
    // view's own results.
    model_view_services::install({});
    const auto persp = perspective_view();
    EXPECT_EQ(model_view_services::projection_view_matrix(*persp), persp->projection_view_matrix());
    EXPECT_EQ(model_view_services::window_position(*persp, vector(10.1f, 4.1f, 0)), screen_point(250, 129));
    // Behind the eye: no pixel, so the far corner outside every region.
    EXPECT_EQ(model_view_services::window_position(*persp, vector(10, 0, 150)),
              screen_point(std::numeric_limits<int>::min(), std::numeric_limits<int>::min()));
    float depth = 0.0f;
    // The point is at pixel (250, 129), about 1.4 pixels from the pointer and so within the range
    // of 2.
    EXPECT_TRUE(model_view_services::hit_test_point(*persp, screen_point(251, 130), 2, vector(10.1f, 4.1f, 0), &depth));
    EXPECT_FLOAT_EQ(depth, 100.0f);
    EXPECT_FLOAT_EQ(model_view_services::world_to_pixels(*persp, 2.0f, vector()), persp->world_to_pixels(2.0f, vector()));
}

} // namespace
} // namespace pelarn::test
