/*
 * Feeds hand-made wheel events straight to scroll_by_wheel and checks both its answer and where
 * the scrolled panel then stands. Each test starts from a fresh frame scrolled to (3, 3), so a
 * move in either direction on either axis shows up as a change of view_start.
 */
#include "app/ui/wheel_scroll.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

class wheel_scroll_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame_ = new wxFrame(nullptr, wxID_ANY, "wheel", wxDefaultPosition, wxSize(300, 300));
        scrolled_ = new wxScrolledWindow(frame_, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        // 100 units of 10 pixels make 1000 pixels each way, far more than the 200 shown, so there
        // is room to scroll.
        scrolled_->SetScrollbars(10, 10, 100, 100);
        child_ = new wxPanel(scrolled_, wxID_ANY, wxPoint(0, 0), wxSize(50, 50));
        outside_ = new wxPanel(frame_, wxID_ANY, wxPoint(210, 0), wxSize(50, 50));
        frame_->Show();
        test::pump_events();
        // Starting at 0 would hide upward and leftward moves, which stop at the edge.
        scrolled_->Scroll(3, 3);
    }
    // Destroying the frame also deletes its child windows, so the other pointers need no cleanup.
    void TearDown() override { frame_->Destroy(); }

    // In scroll units, not pixels: one step down from the start reads (3, 4).
    wxPoint view_start() const
    {
        int x = 0;
        int y = 0;
        scrolled_->GetViewStart(&x, &y);
        return wxPoint(x, y);
    }

    // With a delta of 120, a rotation of 120 or -120 is exactly one notch.
    static wxMouseEvent wheel(int rotation, bool ctrl)
    {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_controlDown = ctrl;
        return e;
    }

    wxFrame* frame_ = nullptr;
    wxScrolledWindow* scrolled_ = nullptr;
    wxPanel* child_ = nullptr;
    wxPanel* outside_ = nullptr;
};

TEST_F(wheel_scroll_test, turning_towards_the_user_scrolls_the_panel_down_by_one_unit)
{
    EXPECT_TRUE(scroll_by_wheel(child_, wheel(-120, false)));
    EXPECT_EQ(view_start(), wxPoint(3, 4));
}

TEST_F(wheel_scroll_test, turning_away_scrolls_up)
{
    EXPECT_TRUE(scroll_by_wheel(scrolled_, wheel(120, false)));
    EXPECT_EQ(view_start(), wxPoint(3, 2));
}

TEST_F(wheel_scroll_test, with_ctrl_held_scrolls_sideways)
{
    EXPECT_TRUE(scroll_by_wheel(child_, wheel(-120, true)));
    EXPECT_EQ(view_start(), wxPoint(4, 3));
    // Two notches back from 4 end at 2, left of the starting column.
    EXPECT_TRUE(scroll_by_wheel(child_, wheel(120, true)));
    EXPECT_TRUE(scroll_by_wheel(child_, wheel(120, true)));
    EXPECT_EQ(view_start(), wxPoint(2, 3));
}

TEST_F(wheel_scroll_test, a_window_outside_any_scrolled_panel_is_left_alone)
{
    EXPECT_FALSE(scroll_by_wheel(outside_, wheel(-120, false)));
    EXPECT_FALSE(scroll_by_wheel(nullptr, wheel(-120, false)));
    EXPECT_EQ(view_start(), wxPoint(3, 3));
}

} // namespace
} // namespace pelarn
