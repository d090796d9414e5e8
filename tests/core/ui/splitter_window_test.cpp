/*
 * Drives a live splitter_window through its setters and through made-up mouse events, and checks
 * the pixel rectangles its panes get. The fixture puts a 2 by 2 grid of panes into a splitter of
 * 400 by 300 pixels with the sash at (200, 150), and the expected numbers are worked out from that
 * start. Results are read back from the splitter or through rect_of(). The sash bars are 4 pixels
 * thick, which accounts for the gaps between cells.
 */
#include "core/ui/splitter_window.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

class splitter_window_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame = new wxFrame(nullptr, wxID_ANY, "splitter", wxPoint(10, 10), wxSize(600, 500));
        // A frame stretches a lone child over its client area: hold the splitter in a panel.
        host = new wxPanel(frame);
        splitter = new splitter_window(host);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                // The splitter must be the parent, since set_window() throws for a window of
                // another parent.
                panes[r][c] = new wxPanel(splitter);
                splitter->set_window(r, c, panes[r][c]);
            }
        // Putting windows in does not lay out; the size change places them.
        splitter->SetSize(400, 300);
        // Comes after SetSize() because the sash is held within limits taken from the current
        // size.
        splitter->set_sash_position(wxPoint(200, 150));
        frame->Show();
        test::pump_events();
    }

    void TearDown() override
    {
        // wxWidgets deletes a top-level window later, from event processing, so the pump below
        // finishes the job. The frame takes the host, splitter and panes with it; nothing else is
        // deleted here.
        frame->Destroy();
        test::pump_events();
    }

    wxRect rect_of(int r, int c) const { return panes[r][c]->GetRect(); }

    // Runs the splitter's handlers before returning, without a real pointer. The left button
    // counts as held for a press or a motion and as up for wxEVT_LEFT_UP, so a drag is those three
    // in order.
    void mouse(wxEventType type, const wxPoint& at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(splitter);
        event.m_leftDown = type != wxEVT_LEFT_UP;
        splitter->HandleWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    splitter_window* splitter = nullptr;
    wxWindow* panes[2][2] = {};
};

TEST_F(splitter_window_test, starts_split_both_ways_showing_the_first_row_and_column)
{
    splitter_window fresh(host);
    EXPECT_TRUE(fresh.horizontal_split());
    EXPECT_TRUE(fresh.vertical_split());
    EXPECT_EQ(fresh.shown_row(), 0);
    EXPECT_EQ(fresh.shown_column(), 0);
    EXPECT_EQ(fresh.GetName(), "panel");
    EXPECT_EQ(fresh.window_at(1, 1), nullptr);
}

TEST_F(splitter_window_test, four_panes_fill_the_cells_around_the_sashes)
{
    EXPECT_EQ(rect_of(0, 0), wxRect(0, 0, 200, 150));
    // The second column starts at 200 + 4 = 204 and gets the rest, 400 - 204 = 196. Downwards it
    // is 150 + 4 = 154 and 300 - 154 = 146.
    EXPECT_EQ(rect_of(0, 1), wxRect(204, 0, 196, 150));
    EXPECT_EQ(rect_of(1, 0), wxRect(0, 154, 200, 146));
    EXPECT_EQ(rect_of(1, 1), wxRect(204, 154, 196, 146));
}

TEST_F(splitter_window_test, with_a_split_off_the_shown_column_fills_the_width)
{
    splitter->set_shown_column(1);
    splitter->set_vertical_split(false);
    EXPECT_TRUE(panes[0][1]->IsShown());
    EXPECT_FALSE(panes[0][0]->IsShown());
    EXPECT_FALSE(panes[1][0]->IsShown());
    EXPECT_EQ(rect_of(0, 1), wxRect(0, 0, 400, 150));
    EXPECT_EQ(rect_of(1, 1), wxRect(0, 154, 400, 146));
    // The hidden pane is parked with its corner at the client size, just outside the visible area.
    EXPECT_EQ(panes[0][0]->GetPosition(), wxPoint(400, 300));

    splitter->set_horizontal_split(false);
    splitter->set_shown_row(7);
    EXPECT_EQ(splitter->shown_row(), 1);
    EXPECT_TRUE(splitter->is_shown(1, 1));
    EXPECT_FALSE(splitter->is_shown(0, 1));
    EXPECT_EQ(rect_of(1, 1), wxRect(0, 0, 400, 300));
}

TEST_F(splitter_window_test, the_sash_keeps_every_pane_at_least_32_pixels)
{
    splitter->set_sash_position(wxPoint(0, 0));
    EXPECT_EQ(splitter->sash_position(), wxPoint(32, 32));
    splitter->set_sash_position(wxPoint(1000, 1000));
    // The far limit leaves room for the bar and a 32 pixel pane: 400 - 4 - 32 = 364, 300 - 4 - 32
    // = 264.
    EXPECT_EQ(splitter->sash_position(), wxPoint(364, 264));
    EXPECT_EQ(rect_of(1, 1), wxRect(368, 268, 32, 32));
}

TEST_F(splitter_window_test, resizing_keeps_the_proportions)
{
    splitter->SetSize(800, 600);
    EXPECT_EQ(splitter->sash_position(), wxPoint(400, 300));
    EXPECT_EQ(rect_of(1, 1), wxRect(404, 304, 396, 296));
    splitter->SetSize(60, 60);
    // Half of 60 is 30, raised to 32. The far limit would be 60 - 36 = 24, so the near limit wins
    // when both cannot hold.
    EXPECT_EQ(splitter->sash_position(), wxPoint(32, 32));
}

TEST_F(splitter_window_test, the_positions_read_back_restore_the_same_layout)
{
    splitter->set_sash_position(wxPoint(120, 90));
    splitter->set_horizontal_split(false);
    splitter->set_shown_row(1);

    splitter_window* restored = new splitter_window(host);
    restored->SetSize(400, 300);
    auto* pane = new wxPanel(restored);
    restored->set_window(1, 0, pane);
    restored->set_sash_position(splitter->sash_position());
    restored->set_horizontal_split(splitter->horizontal_split());
    restored->set_vertical_split(splitter->vertical_split());
    restored->set_shown_row(splitter->shown_row());
    restored->set_shown_column(splitter->shown_column());
    EXPECT_EQ(restored->sash_position(), wxPoint(120, 90));
    EXPECT_EQ(pane->GetRect(), rect_of(1, 0));
    // With only row 1 shown the pane has the full height of 300, while its width still ends at the
    // sash, 120.
    EXPECT_EQ(pane->GetRect(), wxRect(0, 0, 120, 300));
}

TEST_F(splitter_window_test, indices_are_clamped_and_windows_found)
{
    EXPECT_EQ(splitter->window_at(-1, 5), panes[0][1]);
    int row = -1, column = -1;
    EXPECT_TRUE(splitter->find_window(panes[1][0], row, column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_FALSE(splitter->find_window(frame, row, column));
}

TEST_F(splitter_window_test, a_window_of_another_parent_is_refused)
{
    auto* stranger = new wxPanel(frame);
    EXPECT_THROW_MESSAGE(splitter->set_window(0, 0, stranger), std::invalid_argument,
                         "not a child window of this splitter_window");
    EXPECT_EQ(splitter->window_at(0, 0), panes[0][0]);
}

TEST_F(splitter_window_test, a_destroyed_pane_leaves_its_cell_empty)
{
    // Destroy() deletes a child window at once, so panes[1][1] dangles from here on and rect_of(1,
    // 1) must not be called.
    panes[1][1]->Destroy();
    EXPECT_EQ(splitter->window_at(1, 1), nullptr);
    splitter->set_sash_position(wxPoint(100, 100));
    EXPECT_EQ(rect_of(0, 0), wxRect(0, 0, 100, 100));
}

TEST_F(splitter_window_test, dragging_the_crossing_moves_both_sashes)
{
    mouse(wxEVT_LEFT_DOWN, wxPoint(202, 152));
    mouse(wxEVT_MOTION, wxPoint(252, 102));
    mouse(wxEVT_LEFT_UP, wxPoint(252, 102));
    // The sash goes to the pointer itself. Keeping the 2 pixel distance between the press and the
    // sash corner would give (250, 100).
    EXPECT_EQ(splitter->sash_position(), wxPoint(252, 102));
    EXPECT_FALSE(splitter->HasCapture());
    EXPECT_EQ(rect_of(0, 0), wxRect(0, 0, 252, 102));
}

TEST_F(splitter_window_test, dragging_one_sash_keeps_the_other)
{
    mouse(wxEVT_LEFT_DOWN, wxPoint(201, 20));
    mouse(wxEVT_MOTION, wxPoint(150, 80));
    mouse(wxEVT_LEFT_UP, wxPoint(150, 80));
    EXPECT_EQ(splitter->sash_position(), wxPoint(150, 150));

    // The bar covers y 150 to 153, so this press shows that the grab area reaches at least one
    // pixel further.
    mouse(wxEVT_LEFT_DOWN, wxPoint(20, 154));
    mouse(wxEVT_MOTION, wxPoint(90, 200));
    mouse(wxEVT_LEFT_UP, wxPoint(90, 200));
    EXPECT_EQ(splitter->sash_position(), wxPoint(150, 200));

    // A press beside the sashes drags nothing.
    mouse(wxEVT_LEFT_DOWN, wxPoint(20, 20));
    mouse(wxEVT_MOTION, wxPoint(60, 60));
    EXPECT_EQ(splitter->sash_position(), wxPoint(150, 200));
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

TEST_F(splitter_window_test, a_splitter_narrower_than_its_sash_gives_empty_cells_not_negative_ones)
{
    // With the sash at its minimum of 32, the second column would be 10 - 36 = -26 wide without a
    // floor at 0.
    splitter->SetSize(10, 5);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_GE(rect_of(r, c).width, 0) << r << c;
            EXPECT_GE(rect_of(r, c).height, 0) << r << c;
        }
    EXPECT_EQ(rect_of(1, 1).width, 0);
}

} // namespace
} // namespace pelarn
