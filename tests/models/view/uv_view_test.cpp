// The headless UV view: its mapping at the scale bounds, the grid spacing, wheel
// zoom and panning, drag vectors with and without snapping, and settings that refuse
// values that are not finite.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/view/uv_view.h"

namespace pelarn {
namespace {

class uv_view_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.set_client_size(256, 256);
        view.set_uv_per_pixel(1.0f / 256.0f);
    }
    void TearDown() override { uv_view::set_snap_source({}); }

    uv_view view;
};

TEST_F(uv_view_test, the_fine_grid_spacing_is_the_first_step_at_least_twenty_pixels_long)
{
    const struct {
        float uv_per_pixel;
        float spacing;
    } cases[] = {{0.0025f, 0.05f}, {0.003f, 0.1f}, {0.03f, 1.0f}, {0.1f, 5.0f}, {1e-6f, 0.05f}, {10.0f, 500.0f}};
    for (const auto& c : cases) {
        view.set_uv_per_pixel(c.uv_per_pixel);
        EXPECT_NEAR(view.grid_spacing(), c.spacing, c.spacing * 1e-5) << c.uv_per_pixel;
    }
}

TEST_F(uv_view_test, each_wheel_step_zooms_by_exactly_one_point_two_within_the_bounds)
{
    view.set_uv_per_pixel(0.0025f);
    view.zoom_by_wheel(120);
    EXPECT_FLOAT_EQ(view.uv_per_pixel(), 0.0025f / 1.2f);
    view.zoom_by_wheel(-120);
    view.zoom_by_wheel(0);  // zero zooms out, as any rotation that is not positive
    EXPECT_FLOAT_EQ(view.uv_per_pixel(), 0.0025f / 1.2f * 1.2f * 1.2f);
    for (int i = 0; i < 1000; ++i) view.zoom_by_wheel(120);
    EXPECT_FLOAT_EQ(view.uv_per_pixel(), uv_view::min_uv_per_pixel);
    // Far in, neighbouring pixels still map to different uvs and back.
    view.set_center(uv(0.5f, 0.5f));
    EXPECT_NE(view.pixel_to_uv(screen_point(10, 10)).u, view.pixel_to_uv(screen_point(11, 10)).u);
    EXPECT_FALSE(view.is_within_pixels(screen_point(0, 0), 8, uv(0.6f, 0.6f)));
    for (int i = 0; i < 1000; ++i) view.zoom_by_wheel(-120);
    EXPECT_FLOAT_EQ(view.uv_per_pixel(), uv_view::max_uv_per_pixel);
}

TEST_F(uv_view_test, settings_keep_their_value_for_input_that_is_not_finite)
{
    view.set_uv_per_pixel(std::nanf(""));
    view.set_center(uv(INFINITY, 0));
    EXPECT_FLOAT_EQ(view.uv_per_pixel(), 1.0f / 256.0f);
    EXPECT_EQ(view.center(), uv(0.5f, 0.5f));
}

TEST_F(uv_view_test, a_pan_keeps_the_uv_under_the_pointer)
{
    mouse_drag_tracker& t = view.tracker();
    t.previous = screen_point(40, 60);
    t.current = screen_point(90, 20);
    const uv grabbed = view.pixel_to_uv(t.previous);
    view.pan();
    const uv now = view.pixel_to_uv(t.current);
    EXPECT_NEAR(now.u, grabbed.u, 1e-6);
    EXPECT_NEAR(now.v, grabbed.v, 1e-6);
}

TEST_F(uv_view_test, the_drag_vector_snaps_both_ends_when_asked)
{
    mouse_drag_tracker& t = view.tracker();
    t.start = screen_point(64, 192);    // uv (0.25, 0.25)
    t.current = screen_point(90, 170);  // uv (0.3516, 0.3359)
    const uv free = view.drag_vector(true);  // no source installed: no snapping
    EXPECT_NEAR(free.u, 26.0f / 256.0f, 1e-6);
    EXPECT_NEAR(free.v, 22.0f / 256.0f, 1e-6);
    uv_view::set_snap_source([](const uv& p) { return uv(std::round(p.u * 10) / 10, std::round(p.v * 10) / 10); });
    const uv snapped = view.drag_vector(true);
    EXPECT_NEAR(snapped.u, 0.1f, 1e-6);
    EXPECT_NEAR(snapped.v, 0.0f, 1e-6);
    EXPECT_NEAR(view.drag_vector(false).u, 26.0f / 256.0f, 1e-6);
}

TEST_F(uv_view_test, every_view_is_in_the_list_of_live_views_while_it_exists)
{
    const std::size_t before = uv_view::views().size();
    {
        uv_view other;
        EXPECT_EQ(uv_view::views().size(), before + 1);
        uv_view::refresh_all_views(true);  // headless views have nothing to paint
    }
    EXPECT_EQ(uv_view::views().size(), before);
}

} // namespace
} // namespace pelarn
