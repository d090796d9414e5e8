/*
 * Checks a box that edits a pair of numbers, u and v, through two number fields. Each test builds
 * a box on the fixture's panel, finds the fields among its child windows and compares their text
 * or the box's value. Counters on the panel tell how many change events get out of the box, and of
 * which kind.
 */
#include "controls/uv_box.h"

#include <wx/sizer.h>

#include "controls/controls_test_fixture.h"
#include "controls/number_box.h"

namespace pelarn {
namespace {

class uv_box_test : public test::controls_test {
protected:
    uv_box* make(bool horizontal)
    {
        auto* box = new uv_box(panel, wxID_ANY, horizontal);
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
        return box;
    }

    static std::vector<number_box*> fields_of(wxWindow* box)
    {
        // Labels are children too, so the cast picks out the fields. They come in child order,
        // which puts u first and v second.
        std::vector<number_box*> fields;
        for (wxWindow* child : box->GetChildren())
            if (auto* field = dynamic_cast<number_box*>(child)) fields.push_back(field);
        return fields;
    }
};

TEST_F(uv_box_test, fields_start_at_zero_with_three_decimals)
{
    uv_box* box = make(true);
    const auto fields = fields_of(box);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->GetValue(), wxT("0.000"));
    EXPECT_EQ(fields[1]->GetValue(), wxT("0.000"));
    EXPECT_EQ(box->precision(), 3);
    EXPECT_EQ(fields[0]->GetName(), wxT("text"));
}

TEST_F(uv_box_test, set_value_announces_once_per_field)
{
    uv_box* box = make(true);
    test::command_counter events(panel, uv_box_value_changed_event);
    test::command_counter field_events(panel, number_box_value_changed_event);
    box->set_value(uv(0.25f, -1.5f));
    // The box announces a change for u and another for v. The fields' own events stop at the box
    // and never reach the panel.
    EXPECT_EQ(events.count, 2);
    EXPECT_EQ(events.last_id, box->GetId());
    EXPECT_EQ(field_events.count, 0);
    // Both values are exact in binary and fit in three decimals, so they can be compared without a
    // tolerance.
    EXPECT_EQ(box->value().u, 0.25f);
    EXPECT_EQ(box->value().v, -1.5f);
}

TEST_F(uv_box_test, typing_in_a_field_announces_the_box)
{
    uv_box* box = make(true);
    number_box* v_field = fields_of(box)[1];
    focus(v_field);
    // With the old "0.000" selected, the typed text replaces it instead of being added to it.
    v_field->SelectAll();
    test::command_counter events(panel, uv_box_value_changed_event);
    type("0.75");
    press_key(WXK_RETURN);
    // Four characters and Return give one event, not one for each key.
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(box->value().v, 0.75f);
}

TEST_F(uv_box_test, set_precision_reaches_both_fields)
{
    uv_box* box = make(false);
    box->set_value(uv(0.125f, 0.5f));
    box->set_precision(1);
    const auto fields = fields_of(box);
    // The value 0.125 was set at three decimals; with one decimal the field shows it as 0.1.
    EXPECT_EQ(fields[0]->GetValue(), wxT("0.1"));
    EXPECT_EQ(fields[1]->GetValue(), wxT("0.5"));
}

TEST_F(uv_box_test, layout_runs_along_the_chosen_direction)
{
    uv_box* across = make(true);
    uv_box* down = make(false);
    const auto a = fields_of(across);
    const auto d = fields_of(down);
    EXPECT_GT(a[1]->GetPosition().x, a[0]->GetPosition().x);
    EXPECT_EQ(a[1]->GetPosition().y, a[0]->GetPosition().y);
    EXPECT_GT(d[1]->GetPosition().y, d[0]->GetPosition().y);
    EXPECT_NEAR(d[1]->GetPosition().x, d[0]->GetPosition().x, 2);  // labels differ in width
}

} // namespace
} // namespace pelarn
