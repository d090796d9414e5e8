/*
 * Checks slider_number_box, which couples a number field with a slider whose positions 0 to 100
 * span an adjustable value range. The fixture finds both children by name; the tests then change
 * the value through the box, the field or the slider and compare the shown text, the slider
 * position and the events arriving at the parent panel. A value set or committed in the field
 * moves the slider, while a drag updates the field at once and is announced only when the movement
 * ends.
 */
#include "controls/slider_number_box.h"

#include <wx/sizer.h>
#include <wx/slider.h>

#include "controls/controls_test_fixture.h"
#include "controls/number_box.h"

namespace pelarn {
namespace {

class slider_number_box_test : public test::controls_test {
protected:
    void SetUp() override
    {
        controls_test::SetUp();
        box = new slider_number_box(panel, wxID_ANY);
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
        field = dynamic_cast<number_box*>(box->FindWindow(wxT("text")));
        slider = dynamic_cast<wxSlider*>(box->FindWindow(wxT("slider")));
        // A failed ASSERT in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them.
        ASSERT_NE(field, nullptr);
        ASSERT_NE(slider, nullptr);
    }

    std::string text() const { return field->GetValue().utf8_str().data(); }

    // What the slider sends while the user drags it to a position ...
    void drag_slider_to(int position)
    {
        // SetValue sends no event, so the scroll event and the slider command that a drag would
        // cause are made by hand.
        slider->SetValue(position);
        wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position, wxHORIZONTAL);
        track.SetEventObject(slider);
        slider->ProcessWindowEvent(track);
        wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
        moved.SetInt(position);
        moved.SetEventObject(slider);
        slider->ProcessWindowEvent(moved);
    }
    // ... and when the movement ends.
    void release_slider()
    {
        wxScrollEvent changed(wxEVT_SCROLL_CHANGED, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
        changed.SetEventObject(slider);
        slider->ProcessWindowEvent(changed);
    }

    slider_number_box* box = nullptr;
    number_box* field = nullptr;
    wxSlider* slider = nullptr;
};

TEST_F(slider_number_box_test, starts_at_0_with_range_0_to_1)
{
    EXPECT_EQ(box->slider_min(), 0.0f);
    EXPECT_EQ(box->slider_max(), 1.0f);
    // Positions are hundredths of the range, so 50 stands for 0.5 here and for 1.0 once the
    // maximum is 2.
    EXPECT_EQ(slider->GetMin(), 0);
    EXPECT_EQ(slider->GetMax(), 100);
    EXPECT_EQ(box->value(), 0.0f);
}

TEST_F(slider_number_box_test, set_value_moves_the_slider_and_announces_once)
{
    test::command_counter events(panel, slider_number_box_value_changed_event);
    // Command events travel up to the parent, so this counter would see the field's event if the
    // box let it pass.
    test::command_counter field_events(panel, number_box_value_changed_event);
    box->set_value(0.5f);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.last_string, "0.50");
    EXPECT_EQ(events.last_id, box->GetId());
    EXPECT_EQ(field_events.count, 0);  // the field's own event stays inside the box
}

TEST_F(slider_number_box_test, dragging_shows_the_value_at_once_and_announces_when_it_ends)
{
    test::command_counter events(panel, slider_number_box_value_changed_event);
    drag_slider_to(10);
    drag_slider_to(30);
    EXPECT_EQ(text(), "0.30");
    EXPECT_EQ(events.count, 0);
    release_slider();
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.last_string, "0.30");
    EXPECT_EQ(slider->GetValue(), 30);
}

TEST_F(slider_number_box_test, a_real_mouse_drag_announces_once_on_release)
{
    test::command_counter events(panel, slider_number_box_value_changed_event);
    const wxRect r = slider->GetScreenRect();
    const int y = r.GetTop() + r.GetHeight() / 2;
    // The value is 0, so the thumb rests at the left end, where the press has to land.
    simulator.MouseMove(r.GetLeft() + 3, y);
    test::pump_events();
    simulator.MouseDown();
    test::pump_events();
    for (int x = r.GetLeft() + 10; x < r.GetLeft() + r.GetWidth() * 2 / 3; x += 10) {
        simulator.MouseMove(x, y);
        test::pump_events(2);
    }
    const int moved_to = slider->GetValue();
    EXPECT_GT(moved_to, 0);
    EXPECT_EQ(events.count, 0) << "announced while dragging";
    EXPECT_GT(box->value(), 0.0f) << "the field follows the drag";
    simulator.MouseUp();
    // Waits for the first event, then pumps again so that an unwanted second one would be counted
    // too.
    test::pump_until([&] { return events.count > 0; });
    test::pump_events();
    EXPECT_EQ(events.count, 1);
    // The field shows two decimals, so half a hundredth is allowed for rounding.
    EXPECT_NEAR(box->value(), slider->GetValue() / 100.0f, 0.005f);
}

TEST_F(slider_number_box_test, arrow_keys_on_the_slider_announce_each_step)
{
    // Set before the counter exists, so that this announcement does not add to the count.
    box->set_value(0.5f);
    focus(slider);
    test::command_counter events(panel, slider_number_box_value_changed_event);
    press_key(WXK_RIGHT);
    EXPECT_EQ(slider->GetValue(), 51);
    EXPECT_EQ(text(), "0.51");
    EXPECT_EQ(events.count, 1);
    press_key(WXK_LEFT);
    press_key(WXK_LEFT);
    EXPECT_EQ(text(), "0.49");
    EXPECT_EQ(events.count, 3);
}

TEST_F(slider_number_box_test, committing_the_field_moves_the_slider_and_announces)
{
    focus(field);
    field->SelectAll();
    test::command_counter events(panel, slider_number_box_value_changed_event);
    type("0.25");
    EXPECT_EQ(events.count, 0);
    // Typing alone announces nothing; Enter commits the text.
    press_key(WXK_RETURN);
    EXPECT_EQ(slider->GetValue(), 25);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.last_string, "0.25");
}

TEST_F(slider_number_box_test, bounds_move_the_slider_not_the_value_and_send_nothing)
{
    box->set_value(0.5f);
    test::command_counter events(panel, slider_number_box_value_changed_event);
    box->set_slider_max(2.0f);
    // The value stays 0.5, which is a quarter of the way from 0 to 2.
    EXPECT_EQ(slider->GetValue(), 25);
    box->set_slider_min(-2.0f);
    EXPECT_EQ(slider->GetValue(), 62);  // 2.5 / 4 of the way, truncated
    EXPECT_EQ(box->value(), 0.5f);
    EXPECT_EQ(events.count, 0);
}

TEST_F(slider_number_box_test, values_outside_the_range_rest_the_slider_at_an_end)
{
    box->set_value(5.0f);
    EXPECT_EQ(slider->GetValue(), 100);
    box->set_value(-5.0f);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(box->value(), -5.0f);
}

TEST_F(slider_number_box_test, an_empty_range_puts_the_slider_at_an_end)
{
    box->set_value(0.5f);
    // The value 0.5 lies above the only point of the range, so the slider goes to its upper end.
    box->set_slider_max(0.0f);  // min == max
    EXPECT_EQ(slider->GetValue(), 100);
    box->set_value(0.0f);  // 0 / 0
    EXPECT_EQ(slider->GetValue(), 0);
    // Any position in a range without width means the same value: 0 plus 40 hundredths of 0.
    drag_slider_to(40);
    EXPECT_EQ(box->value(), 0.0f);
}

TEST_F(slider_number_box_test, precision_is_the_fields)
{
    box->set_value(0.5f);
    test::command_counter events(panel, slider_number_box_value_changed_event);
    // Without decimals the text 0.50 becomes 0, and that counts as a change to announce.
    box->set_precision(0);
    EXPECT_EQ(box->precision(), 0);
    EXPECT_EQ(text(), "0");
    EXPECT_EQ(events.count, 1);
}

TEST_F(slider_number_box_test, two_step_creation_builds_the_same_children)
{
    auto* later = new slider_number_box;
    // The default constructor makes no window yet; Create builds it together with its children.
    ASSERT_TRUE(later->Create(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxT("later")));
    EXPECT_NE(later->FindWindow(wxT("text")), nullptr);
    EXPECT_NE(later->FindWindow(wxT("slider")), nullptr);
    EXPECT_EQ(later->GetName(), wxT("later"));
}

} // namespace
} // namespace pelarn
