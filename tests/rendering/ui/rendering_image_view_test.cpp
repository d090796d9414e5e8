// The rendered image view: its 8-bit copy through the tone curve (clamping, NaN,
// a curve change recopying everything), the pixel readout, and the partial area
// dragged out with the left button.
#include "rendering/ui/rendering_image_view.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include "app/ui/main_window.h"
#include "rendering/pelarn_renderer.h"
#include "rendering/ui/rendering_image_panel.h"
#include "rendering/ui/rendering_panel.h"
#include "rendering/ui/tone_curve_panel.h"
#include "rendering/ui/tone_curve_view.h"
#include "rendering/ui/rendering_ui_fixture.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

// Checks the image view against known pixels written straight into the renderer's image, with no
// render run. Setup makes the tone curve the identity, so an expected byte follows directly from
// the raw value. Pixels reach the view's 8-bit copy through update_image, a curve change or a
// resize, and the tests read that copy back. Mouse input is sent as synthetic events handled
// synchronously, so results can be checked right after each call.
class rendering_image_view_test : public test::rendering_ui_test {
protected:
    void SetUp() override
    {
        rendering_ui_test::SetUp();
        renderer().tone_curve().set_all_cp({{0.0f, 0.0f}, {1.0f, 1.0f}}, false);
        renderer().tone_curve().set_interpolation_type(tone_curve::linear);
        renderer().tone_curve().update_spline();
        frame().show_window("rendering_panel", true);
        test::pump_events();
    }
    rendering_image_view& view() const { return *panel().image_panel()->view(); }
    // Reads from the view's 8-bit copy, not from the renderer's float image. The colour is taken
    // out before end_edit, and each begin_edit needs its end_edit, so don't call this inside
    // another edit.
    wxColour shown(int x, int y) const
    {
        wxImage& image = view().begin_edit();
        const wxColour c(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        view().end_edit();
        return c;
    }
    void mouse(wxEventType type, const wxPoint& p, bool left_down)
    {
        wxMouseEvent e(type);
        e.m_x = p.x;
        e.m_y = p.y;
        e.m_leftDown = left_down;
        e.SetEventObject(&view());
        view().GetEventHandler()->ProcessEvent(e);
    }
    // The window point of an image pixel.
    wxPoint at_pixel(int x, int y) const { return view().image_to_client(wxPoint(x, y), false); }
};

// With the identity curve, 0.5 * 255 = 127.5 is cut to 127, not rounded to 128. -1 clamps to 0 and
// 2 to 255, while a NaN channel gives 0 and leaves its neighbours intact.
TEST_F(rendering_image_view_test, channels_are_clamped_truncated_and_nan_shows_black)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    renderer().image().at(1, 2) = color_t<float>(-1.0f, 0.5f, 2.0f);
    renderer().image().at(3, 4) = color_t<float>(nan, 1.0f, 0.0f);
    view().update_image(true);
    EXPECT_EQ(shown(1, 2), wxColour(0, 127, 255));
    EXPECT_EQ(shown(3, 4), wxColour(0, 255, 0));
}

TEST_F(rendering_image_view_test, a_tone_curve_change_recopies_the_whole_image)
{
    renderer().image().fill(color_t<float>(0.5f, 0.5f, 0.5f), wxRect(0, 0, 64, 48));
    view().update_image(true);
    EXPECT_EQ(shown(63, 47).Red(), 127);
    // Lowering the end point to (1, 0.5) halves the line: 0.5 maps to 0.25, and 0.25 * 255 = 63.75
    // is cut to 63. No update_image follows, so the change itself must trigger the copy; opposite
    // corners show that it covers the image.
    renderer().tone_curve().set_cp_pos(1, 1.0f, 0.5f, true);
    EXPECT_EQ(shown(63, 47).Red(), 63);
    EXPECT_EQ(shown(0, 0).Green(), 63);
}

TEST_F(rendering_image_view_test, dragging_a_point_in_the_tone_page_changes_the_picture_once_at_the_release)
{
    renderer().image().fill(color_t<float>(0.5f, 0.5f, 0.5f), wxRect(0, 0, 64, 48));
    view().update_image(true);
    ASSERT_EQ(shown(0, 0).Red(), 127);
    dynamic_cast<wxNotebook*>(panel().GetWindow2())->SetSelection(2);
    test::pump_events();
    tone_curve_view& curve_view = *panel().tone_panel()->view();
    int changes = 0;
    boost::signals2::scoped_connection counting =
        renderer().tone_curve().changed.connect([&changes](const event_args&) { ++changes; });
    auto send = [&curve_view](wxEventType type, const wxPoint& p) {
        wxMouseEvent e(type);
        e.m_x = p.x;
        e.m_y = p.y;
        e.m_leftDown = type != wxEVT_LEFT_UP;
        curve_view.GetEventHandler()->ProcessEvent(e);
    };
    // The press lands on the curve midway between its two control points, where no point exists
    // yet.
    const wxPoint from = curve_view.to_view(float_point(0.5f, renderer().tone_curve().value(0.5f)));
    const wxPoint to = curve_view.to_view(float_point(0.5f, 0.9f));
    send(wxEVT_LEFT_DOWN, from);
    // Multiplying before dividing makes the tenth step land exactly on the target despite integer
    // arithmetic.
    for (int i = 1; i <= 10; ++i) send(wxEVT_MOTION, from + wxPoint(0, (to.y - from.y) * i / 10));
    EXPECT_EQ(shown(0, 0).Red(), 127);
    send(wxEVT_LEFT_UP, to);
    EXPECT_EQ(changes, 1);
    // About 0.9 * 255 = 229 is expected; the looser bound allows for rounding to window pixels.
    EXPECT_GT(shown(0, 0).Red(), 200);
}

TEST_F(rendering_image_view_test, the_image_follows_the_renderer_size_and_shows_the_resampled_picture)
{
    renderer().image().fill(color_t<float>(1, 1, 1), wxRect(0, 0, 64, 48));
    view().update_image(true);
    renderer().resize_image(20, 10);
    wxImage& image = view().begin_edit();
    EXPECT_EQ(image.GetWidth(), 20);
    EXPECT_EQ(image.GetHeight(), 10);
    view().end_edit();
    EXPECT_EQ(shown(19, 9), wxColour(255, 255, 255));
}

TEST_F(rendering_image_view_test, the_readout_names_the_raw_and_mapped_colour_and_is_empty_outside)
{
    // 2.0 and -1.0 would be lost in an 8-bit copy, so the raw half of the text must come from the
    // float image.
    renderer().image().at(10, 20) = color_t<float>(0.25f, 2.0f, -1.0f);
    EXPECT_EQ(view().pixel_text(at_pixel(10, 20)),
              "RGB (0.250, 2.000, -1.000) -> (0.250, 1.000, 0.000)");
    EXPECT_EQ(view().pixel_text(at_pixel(-5, 20)), "");
}

TEST_F(rendering_image_view_test, a_left_drag_sets_the_partial_area_and_a_click_clears_it)
{
    renderer().set_partial_area(wxRect(1, 1, 5, 5));
    mouse(wxEVT_LEFT_DOWN, at_pixel(40, 30), true);
    // The press alone empties the old area, before any motion.
    EXPECT_EQ(renderer().partial_area(), wxRect(0, 0, 0, 0));
    for (int i = 1; i <= 10; ++i) mouse(wxEVT_MOTION, at_pixel(40 - i * 3, 30 - i * 2), true);
    mouse(wxEVT_LEFT_UP, at_pixel(10, 10), false);
    // The drag runs up and to the left, yet the rectangle starts at its top left corner. Both end
    // pixels count: 40 - 10 + 1 = 31 wide and 30 - 10 + 1 = 21 high.
    EXPECT_EQ(renderer().partial_area(), wxRect(10, 10, 31, 21));
    view().Refresh();
    view().Update();
    screenshot("image_view_partial_area");

    // A click outside the shown image leaves the area as it is.
    mouse(wxEVT_LEFT_DOWN, wxPoint(1, 1), true);
    mouse(wxEVT_LEFT_UP, wxPoint(1, 1), false);
    EXPECT_EQ(renderer().partial_area(), wxRect(10, 10, 31, 21));
}

} // namespace
} // namespace pelarn
