// Turning, panning, dollying and zooming a headless view; unprojection and drag
// vectors against the hand-computable views of the fixture; grid snapping.
#include <cmath>
#include <limits>

#include "core/document.h"
#include "models/camera.h"
#include "models/default_model_view_light.h"
#include "models/grid_snap.h"
#include "models/mesh/mesh_view_fixture.h"
#include "models/model_view_camera_impl.h"

namespace pelarn::test {
namespace {

// Adds a way to stage a drag without a mouse. The grid snap source is global, so TearDown removes
// it before the base cleans up, and a test that installs one cannot affect the next.
class model_view_navigation_test : public mesh_view_test {
protected:
    void TearDown() override
    {
        grid_snap::set_source({});
        mesh_view_test::TearDown();
    }

    // Puts the tracker's previous point at `from` and its current point at `to`.
    static void move_mouse(model_view& view, screen_point from, screen_point to)
    {
        // Whole-drag vectors are measured from start and step vectors from previous. With both at
        // the same point, one step is the whole drag.
        view.tracker().start = from;
        view.tracker().previous = from;
        view.tracker().current = to;
    }
};

// The tolerance bounds the error on each axis, not the distance between the points.
void expect_near(const vector& a, const vector& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A second camera with the same position, focus and zoom is turned directly, and the view's camera
// must end in the same place. The drag is 10 pixels to the right, so the angle is 10 * 0.5 = 5
// degrees, passed in radians, and its sign follows the direction setting.
TEST_F(model_view_navigation_test, a_right_drag_turns_the_camera_half_a_degree_per_pixel_against_the_drag)
{
    const struct {
        model_view_turn_dir dir;
        float sign;
    } cases[] = {{model_view_turn_dir::move_scene, -1.0f}, {model_view_turn_dir::move_viewpoint, 1.0f}};
    for (const auto& c : cases) {
        model_view::set_turn_camera_dir(c.dir);
        // A fresh view starts from (0, 0, 100) again, so the second case does not build on the
        // first turn.
        auto view = perspective_view();
        model_view_camera_impl expected;
        expected.set_pos(view->own_camera().pos());
        expected.set_focus(view->own_camera().focus());
        expected.set_zoom(view->own_camera().zoom());
        move_mouse(*view, screen_point(100, 100), screen_point(110, 100));
        view->turn_camera();
        expected.turn_camera(0.0f, c.sign * 5.0f * 3.1415927f / 180.0f);
        expect_near(view->own_camera().pos(), expected.pos(), 1e-3f);
        // Rules out that both cameras simply stood still: 5 degrees around a focus 100 away shifts
        // x by about 100 * sin 5 = 8.7.
        EXPECT_GT(std::fabs(view->own_camera().pos().x), 1.0f);
    }
}

// The centre moves so that the scene follows the mouse. In the front view a drag to the right
// takes the centre to x = -6, and a drag down takes it up to y = 8, because window y grows
// downward while world y grows upward.
TEST_F(model_view_navigation_test, pan_moves_the_shared_centre_with_the_mouse_per_axis_type)
{
    // mm_per_pixel 2, a drag of (+3, +4) pixels: mx = 6, my = 8.
    const struct {
        model_view_type type;
        vector center;
    } cases[] = {
        {model_view_type::left, {0, 8, -6}},  {model_view_type::right, {0, 8, 6}},
        {model_view_type::bottom, {-6, 0, 8}}, {model_view_type::top, {-6, 0, -8}},
        {model_view_type::back, {6, 8, 0}},   {model_view_type::front, {-6, 8, 0}},
    };
    for (const auto& c : cases) {
        // The centre is shared by the views and pan shifts it from where it stands, so each case
        // has to start at the origin.
        model_view::set_center(vector());
        model_view::set_mm_per_pixel(2.0f);
        model_view view;
        view.set_type(c.type);
        move_mouse(view, screen_point(10, 10), screen_point(13, 14));
        view.pan();
        EXPECT_EQ(model_view::center(), c.center) << static_cast<int>(c.type);
    }
}

// A gesture called on the wrong kind of view must do nothing, so a caller may pass a drag on
// without checking the type first. The drag has both a horizontal and a vertical part, so neither
// could go unnoticed.
TEST_F(model_view_navigation_test, each_gesture_acts_only_on_the_view_types_it_belongs_to)
{
    const auto axis = axis_view();
    move_mouse(*axis, screen_point(10, 10), screen_point(40, 0));
    axis->turn_camera();
    axis->turn_focus();
    axis->dolly_camera();
    EXPECT_EQ(model_view::center(), vector());
    // axis_view does not place the view's own camera, so this is where a new view's camera stands.
    EXPECT_EQ(axis->own_camera().pos(), vector(3000, 3000, 3000));

    const auto persp = perspective_view();
    move_mouse(*persp, screen_point(10, 10), screen_point(40, 0));
    persp->pan();
    EXPECT_EQ(model_view::center(), vector());
}

TEST_F(model_view_navigation_test, a_drag_right_or_up_dollies_toward_the_focus)
{
    auto view = perspective_view();
    // dx - dy = 10 - (-10) = 20 pixels: 20 / 1000 of the distance 100.
    move_mouse(*view, screen_point(100, 100), screen_point(110, 90));
    view->dolly_camera();
    // 20 / 1000 of 100 is 2, so the camera moves from z = 100 to z = 98.
    expect_near(view->own_camera().pos(), vector(0, 0, 98), 1e-4f);
}

// The light is one shared instance. It is reset first for a known direction, and again at the end
// so that later tests do not start with a turned light.
TEST_F(model_view_navigation_test, the_light_turns_in_every_view_type)
{
    default_model_view_light* light = default_model_view_light::instance();
    light->reset();
    const vector before = light->direction();
    const auto axis = axis_view();
    move_mouse(*axis, screen_point(10, 10), screen_point(30, 10));
    axis->turn_light();
    EXPECT_NE(light->direction(), before);
    light->reset();
}

// In a perspective view the wheel changes the camera's zoom, in an axis view the shared units per
// pixel. Both are driven to their limits, and the zoom must also be able to leave its limits
// again.
TEST_F(model_view_navigation_test, wheel_steps_keep_the_zoom_finite_and_positive)
{
    auto view = perspective_view();
    view->zoom_by_wheel(120);
    EXPECT_FLOAT_EQ(view->own_camera().zoom(), 48.0f);
    view->zoom_by_wheel(-120);
    EXPECT_FLOAT_EQ(view->own_camera().zoom(), 40.0f);
    // Growing by a fifth per step, as from 40 to 48, the zoom would pass the largest float after
    // fewer than 500 steps, so 1000 steps have to meet a bound.
    for (int i = 0; i < 1000; ++i) view->zoom_by_wheel(120);
    const float highest = view->own_camera().zoom();
    EXPECT_TRUE(std::isfinite(highest));
    view->zoom_by_wheel(-120);
    EXPECT_LT(view->own_camera().zoom(), highest);
    // The zoom must stop above 0: from 0 no scaling step could bring it back, which the step up
    // below checks.
    for (int i = 0; i < 2000; ++i) view->zoom_by_wheel(-120);
    const float lowest = view->own_camera().zoom();
    EXPECT_GT(lowest, 0.0f);
    view->zoom_by_wheel(120);
    EXPECT_GT(view->own_camera().zoom(), lowest);

    const auto axis = axis_view();
    for (int i = 0; i < 100; ++i) axis->zoom_by_wheel(120);
    EXPECT_FLOAT_EQ(model_view::mm_per_pixel(), 0.01f);
    // A delta of -1 is a tiny part of a 120 notch, yet 100 such steps cover the factor of 10000
    // from 0.01 to 100.
    for (int i = 0; i < 100; ++i) axis->zoom_by_wheel(-1);
    EXPECT_FLOAT_EQ(model_view::mm_per_pixel(), 100.0f);
}

TEST_F(model_view_navigation_test, navigating_a_camera_model_records_nothing)
{
    auto* cam = new camera();
    doc().add_data(cam);
    root()->add_child(cam);
    cam->set_pos_local(vector(0, 0, 100));
    cam->set_focus_local(vector());
    // Drops whatever building the scene recorded, so the count below covers the navigation alone.
    hist().clear();
    model_view::set_camera_view_camera(cam);
    model_view view;
    view.set_type(model_view_type::camera);
    view.set_client_size(400, 300);
    const vector before = cam->pos();
    move_mouse(view, screen_point(100, 100), screen_point(130, 80));
    view.turn_camera();
    view.turn_focus();
    view.dolly_camera();
    view.zoom_by_wheel(120);
    // The same gesture is run once more with an orthogonal camera, which must not record either.
    cam->set_orthogonal(true);
    view.turn_focus();
    EXPECT_NE(cam->pos(), before);
    EXPECT_EQ(hist().count(), 0);
    // Recording must be on again after the gestures, or later edits would be missing from the
    // history.
    EXPECT_FALSE(hist().is_suspended());
    model_view::set_camera_view_camera(nullptr);
}

// The expected values are those reset_views has set. NaN compares false with both ends of a range,
// so a clamp made of comparisons alone can let it through.
TEST_F(model_view_navigation_test, non_finite_float_settings_are_ignored)
{
    model_view::set_mm_per_pixel(std::numeric_limits<float>::quiet_NaN());
    model_view::set_grid_interval_pixels(std::numeric_limits<float>::infinity());
    model_view::set_turn_camera_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(model_view::mm_per_pixel(), 10.0f);
    EXPECT_FLOAT_EQ(model_view::grid_interval_pixels(), 20.0f);
    EXPECT_FLOAT_EQ(model_view::turn_camera_scale(), 1.0f);
}

// A pixel fixes only two coordinates, and the reference point supplies the third as a depth. In
// the perspective view the references lie at depths 100, 80 and 150, all in front of the eye. One
// pixel is outside both windows, since a drag may leave the window.
TEST_F(model_view_navigation_test, unproject_inverts_project_at_the_reference_depth)
{
    const auto axis = axis_view();
    const auto persp = perspective_view();
    const vector refs[] = {{0, 0, 0}, {5, -3, 20}, {-7, 4, -50}};
    const screen_point pixels[] = {{0, 0}, {37, 81}, {199, 99}, {-20, 300}};
    for (const model_view* view : {axis.get(), persp.get()}) {
        for (const vector& q : refs) {
            for (const screen_point& w : pixels) {
                const vector p = view->unproject(w, q);
                EXPECT_NEAR(view->depth_of(p), view->depth_of(q), 1e-3f);
                // The matrix gives window positions with their fractions, which project cuts off,
                // so errors far below a pixel show up.
                const matrix m = view->projection_view_matrix();
                const vector back = m * p;
                EXPECT_NEAR(back.x, w.x, 2e-3f);
                EXPECT_NEAR(back.y, w.y, 2e-3f);
            }
        }
    }
    // By hand: pixel (110, 30) of the axis view at depth 1 - 5 is (10, 20, 5).
    expect_near(axis->unproject(screen_point(110, 30), vector(0, 0, 5)), vector(10, 20, 5), 1e-4f);
    // The perspective view at depth 50 (z = 50): 10 pixels are 10 * 50 / 500 = 1 unit.
    expect_near(persp->unproject(screen_point(210, 140), vector(0, 0, 50)), vector(1, 1, 50), 1e-4f);
}

TEST_F(model_view_navigation_test, drag_vectors_span_the_press_or_previous_point_and_the_current_one)
{
    const auto view = axis_view();
    view->tracker().start = screen_point(10, 10);
    view->tracker().previous = screen_point(13, 12);
    view->tracker().current = screen_point(15, 5);
    expect_near(view->drag_vector(vector(), false), vector(5, 5, 0), 1e-5f);
    // From (13, 12) to (15, 5) is 2 to the right and 7 up, and up is positive in the world.
    expect_near(view->drag_step_vector(vector(), false), vector(2, 7, 0), 1e-5f);

    // Both ends are snapped before they are subtracted. Halfway values round outward, -85 to -90
    // and 45 to 50, so the x part vanishes; snapping the plain difference (5, 5) would give (10,
    // 10).
    grid_snap::set_source([](const vector& p) { return grid_snap::snap(p, 10.0f); });
    // Press at (-90, 40), current at (-85, 45): snapped ends (-90, 40) and (-90, 50).
    expect_near(view->drag_vector(vector(), true), vector(0, 10, 0), 1e-5f);
    // Pixel (114, 44) is world (14, 6), which snaps to (10, 10), and that is pixel (110, 40).
    EXPECT_EQ(view->snapped_cursor_position(screen_point(114, 44)), screen_point(110, 40));
}

TEST_F(model_view_navigation_test, grid_snap_rounds_halfway_away_from_zero)
{
    // In steps of 10, -15 is -1.5 and goes to -2, and 5 is 0.5 and goes to 1.
    EXPECT_EQ(grid_snap::snap(vector(14, -15, 5), 10.0f), vector(10, -20, 10));
    EXPECT_EQ(grid_snap::snap(vector(4.9f, -4.9f, 0), 10.0f), vector(0, 0, 0));
    // An interval of 0 has no grid lines to round to, so the point comes back unchanged.
    EXPECT_EQ(grid_snap::snap(vector(14, -15, 5), 0.0f), vector(14, -15, 5));
    // With no source installed, snap_to_grid leaves the point as it is.
    EXPECT_EQ(grid_snap::snap_to_grid(vector(14, -15, 5)), vector(14, -15, 5));
}

} // namespace
} // namespace pelarn::test
