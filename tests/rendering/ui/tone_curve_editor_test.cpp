// The tone curve editor: points added, picked, dragged and removed with the mouse,
// one change event per gesture, the window zoomed and panned, and the panel's
// interpolation choice and buttons.
#include "rendering/ui/tone_curve_panel.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "rendering/tone_curve.h"
#include "rendering/ui/tone_curve_view.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

class tone_curve_editor_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame_ = new wxFrame(nullptr, wxID_ANY, "tone curve", wxDefaultPosition, wxSize(400, 400));
        panel_ = new tone_curve_panel(frame_);
        frame_->Show();
        test::pump_events();
        panel_->set_curve(&curve_);
        connection_ = curve_.changed.connect([this](const event_args&) { ++changes_; });
    }
    void TearDown() override
    {
        frame_->Destroy();
        test::pump_events();
    }
    tone_curve_view& view() const { return *panel_->view(); }

    void mouse(wxEventType type, const wxPoint& p, bool ctrl = false, bool left_down = false)
    {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.m_x = p.x;
        e.m_y = p.y;
        e.m_controlDown = ctrl;
        e.m_leftDown = left_down || type == wxEVT_LEFT_DOWN;
        e.SetEventObject(&view());
        view().GetEventHandler()->ProcessEvent(e);
    }
    void left_click(const wxPoint& p, bool ctrl = false)
    {
        mouse(wxEVT_LEFT_DOWN, p, ctrl);
        mouse(wxEVT_LEFT_UP, p, ctrl);
    }
    void left_drag(const wxPoint& from, const wxPoint& to)
    {
        mouse(wxEVT_LEFT_DOWN, from);
        for (int i = 1; i <= 10; ++i)
            mouse(wxEVT_MOTION, from + wxPoint((to.x - from.x) * i / 10, (to.y - from.y) * i / 10), false, true);
        mouse(wxEVT_LEFT_UP, to);
    }
    wxPoint on_curve(float x) const { return view().to_view(float_point(x, curve_.value(x))); }

    wxFrame* frame_ = nullptr;
    tone_curve_panel* panel_ = nullptr;
    tone_curve curve_;
    int changes_ = 0;
    boost::signals2::scoped_connection connection_;
};

TEST_F(tone_curve_editor_test, a_click_on_the_curve_adds_a_point_and_a_drag_moves_it_with_one_change)
{
    ASSERT_EQ(curve_.cp_count(), 2);
    left_click(on_curve(0.5f));
    EXPECT_EQ(curve_.cp_count(), 3);
    EXPECT_EQ(changes_, 1);

    left_drag(on_curve(0.5f), view().to_view(float_point(0.5f, 0.8f)));
    EXPECT_EQ(curve_.cp_count(), 3);
    EXPECT_NEAR(curve_.cp(1).second, 0.8f, 0.02f);
    EXPECT_GT(curve_.value(0.5f), 0.7f);
    EXPECT_EQ(changes_, 2);
}

TEST_F(tone_curve_editor_test, a_click_away_from_the_curve_changes_no_point_but_still_ends_one_gesture)
{
    left_click(view().to_view(float_point(0.2f, 0.9f)));
    EXPECT_EQ(curve_.cp_count(), 2);
    EXPECT_EQ(changes_, 1);
}

TEST_F(tone_curve_editor_test, ctrl_click_removes_a_point_but_never_below_two)
{
    left_click(on_curve(0.5f));
    ASSERT_EQ(curve_.cp_count(), 3);
    left_click(on_curve(0.5f), true);
    EXPECT_EQ(curve_.cp_count(), 2);
    left_click(view().to_view(float_point(0.0f, 0.0f)), true);
    left_click(view().to_view(float_point(1.0f, 1.0f)), true);
    EXPECT_EQ(curve_.cp_count(), 2);
}

TEST_F(tone_curve_editor_test, a_picked_point_removed_by_someone_else_is_not_moved)
{
    left_click(on_curve(0.25f));
    left_click(on_curve(0.75f));
    ASSERT_EQ(curve_.cp_count(), 4);
    // The last click left point 2 picked; a script takes the curve back to two points.
    curve_.init(false);
    EXPECT_NO_THROW(left_drag(view().to_view(float_point(0.5f, 0.1f)), view().to_view(float_point(0.6f, 0.2f))));
    EXPECT_EQ(curve_.cp_count(), 2);
    EXPECT_EQ(view().picked_point(), -1);
}

TEST_F(tone_curve_editor_test, zooming_far_in_or_out_keeps_a_usable_window_and_paint_returns)
{
    for (int i = 0; i < 200; ++i) view().zoom(1.2f);
    EXPECT_LE(view().view_max().x - view().view_min().x, tone_curve_view::max_view_width * 1.001f);
    view().Refresh();
    view().Update();
    for (int i = 0; i < 400; ++i) view().zoom(0.8333333f);
    EXPECT_GE(view().view_max().x - view().view_min().x, tone_curve_view::min_view_width * 0.999f);
    view().Refresh();
    view().Update();
    // Only the horizontal range changed; "Init range " restores both.
    EXPECT_FLOAT_EQ(view().view_min().y, -0.1f);
    wxCommandEvent e(wxEVT_BUTTON, tone_curve_panel::init_range_id);
    panel_->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(view().view_min() == float_point(-0.1f, -0.1f));
    EXPECT_TRUE(view().view_max() == float_point(1.1f, 1.1f));
}

// The axis labels never overlap one another and stay inside the view, at every size
// the panel may give it and with the axes panned into a corner; at a usual size every
// label of the default window shows, three on each axis.
TEST_F(tone_curve_editor_test, axis_labels_stay_apart_and_inside_the_view_at_any_size)
{
    const struct {
        wxSize size;
        float_point view_min;
        const char* texts;  // null: whatever fits
    } cases[] = {
        {wxSize(400, 300), float_point(-0.1f, -0.1f), "0.0 0.5 1.0 0.0 0.5 1.0"},
        {wxSize(300, 150), float_point(-0.1f, -0.1f), nullptr},
        {wxSize(200, 90), float_point(-0.1f, -0.1f), nullptr},
        {wxSize(120, 50), float_point(-0.1f, -0.1f), nullptr},
        {wxSize(40, 20), float_point(-0.1f, -0.1f), nullptr},
        {wxSize(400, 300), float_point(-0.01f, -0.01f), nullptr},
        {wxSize(400, 300), float_point(-1.0f, 0.2f), nullptr},
    };
    for (const auto& c : cases) {
        view().SetClientSize(c.size);
        view().set_view_min(c.view_min);
        ASSERT_EQ(view().GetClientSize(), c.size);
        const std::vector<tone_curve_view::axis_label> labels = view().axis_labels();
        std::string texts;
        for (size_t i = 0; i < labels.size(); ++i) {
            texts += (i ? " " : "") + std::string(labels[i].text.utf8_str());
            EXPECT_TRUE(wxRect(c.size).Contains(labels[i].rect)) << c.size.x << "x" << c.size.y << " " << texts;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].rect.Intersects(labels[j].rect))
                    << c.size.x << "x" << c.size.y << " " << labels[j].text << " and " << labels[i].text;
        }
        if (c.texts) {
            EXPECT_EQ(texts, c.texts);
        }
        EXPECT_FALSE(labels.empty()) << c.size.x << "x" << c.size.y;
    }
}

// In a squeezed view the curve runs through the corner where the "0.0" labels stand:
// each label is drawn whole over it, so the pixels of the label and around it are those
// of the label alone on the face colour, but where a control point lies over them.
TEST_F(tone_curve_editor_test, the_curve_never_draws_over_an_axis_label)
{
    const auto drawn = [this] {
        const wxSize size = view().GetClientSize();
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            view().draw(dc);
        }
        return bitmap.ConvertToImage();
    };
    const auto labels_alone = [this] {
        const wxSize size = view().GetClientSize();
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
            dc.Clear();
            dc.SetFont(*wxSMALL_FONT);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            for (const tone_curve_view::axis_label& label : view().axis_labels())
                dc.DrawText(label.text, label.rect.GetPosition());
        }
        return bitmap.ConvertToImage();
    };
    for (const wxSize size : {wxSize(120, 50), wxSize(200, 90), wxSize(60, 40), wxSize(300, 120)}) {
        SCOPED_TRACE(testing::PrintToString(size));
        view().SetClientSize(size);
        view().reset_range();
        const wxImage bare = labels_alone();
        const wxImage with_curve = drawn();
        int label_pixels = 0;
        int covered = 0;
        for (const tone_curve_view::axis_label& label : view().axis_labels()) {
            // With the two pixels around it: the stroke of a curve between the edge
            // and "0.5" would read "-0.5".
            const wxRect around = wxRect(label.rect).Inflate(2, 2).Intersect(wxRect(size));
            for (int y = around.y; y <= around.GetBottom(); ++y) {
                for (int x = around.x; x <= around.GetRight(); ++x) {
                    bool under_a_point = false;
                    for (const tone_curve::control_point& p : curve_.all_cp()) {
                        const wxPoint at = view().to_view(float_point(p.first, p.second));
                        under_a_point = under_a_point || (std::abs(x - at.x) <= 4 && std::abs(y - at.y) <= 4);
                    }
                    if (under_a_point) continue;
                    ++label_pixels;
                    if (bare.GetRed(x, y) != with_curve.GetRed(x, y) || bare.GetGreen(x, y) != with_curve.GetGreen(x, y) ||
                        bare.GetBlue(x, y) != with_curve.GetBlue(x, y))
                        ++covered;
                }
            }
        }
        EXPECT_GT(label_pixels, 0);
        EXPECT_EQ(covered, 0);
    }
}

// In a squeezed view the corner point (0, 0) lies where the horizontal axis's "0.0"
// stands: no point covers a label, and that "0.0" still shows, beside the point.
TEST_F(tone_curve_editor_test, no_control_point_covers_an_axis_label)
{
    for (const wxSize size : {wxSize(120, 50), wxSize(200, 90), wxSize(300, 120), wxSize(300, 150), wxSize(250, 180)}) {
        SCOPED_TRACE(testing::PrintToString(size));
        view().SetClientSize(size);
        view().reset_range();
        const std::vector<wxRect> squares = view().point_squares();
        ASSERT_EQ(squares.size(), curve_.all_cp().size());
        const std::vector<tone_curve_view::axis_label> labels = view().axis_labels();
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front().text, "0.0");
        EXPECT_GT(labels.front().rect.GetBottom(), size.y - labels.front().rect.height - 1) << "not on the bottom edge";
        for (const tone_curve_view::axis_label& label : labels)
            for (const wxRect& square : squares)
                EXPECT_FALSE(label.rect.Intersects(square)) << label.text << " under the point at " << square.x << ","
                                                            << square.y;
    }
}

TEST_F(tone_curve_editor_test, the_choice_follows_the_interpolation_and_init_curve_keeps_it)
{
    EXPECT_EQ(panel_->interpolation_choice()->GetSelection(), tone_curve::cubic);
    curve_.set_interpolation_type(tone_curve::step);
    EXPECT_EQ(panel_->interpolation_choice()->GetSelection(), tone_curve::step);
    left_click(on_curve(0.5f));
    wxCommandEvent e(wxEVT_BUTTON, tone_curve_panel::init_curve_id);
    panel_->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(curve_.cp_count(), 2);
    EXPECT_EQ(curve_.get_interpolation_type(), tone_curve::step);

    panel_->interpolation_choice()->SetSelection(tone_curve::linear);
    wxCommandEvent choose(wxEVT_CHOICE, tone_curve_panel::interpolation_id);
    choose.SetInt(tone_curve::linear);
    panel_->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(curve_.get_interpolation_type(), tone_curve::linear);
    // A type a script stores outside the list shows no item.
    curve_.set_interpolation_type(7);
    EXPECT_EQ(panel_->interpolation_choice()->GetSelection(), wxNOT_FOUND);
}

} // namespace
} // namespace pelarn
