// The binding between a box and one property: retargeting, following the object's
// events, writing edits, and the loop guard between the two.
#include "controls/property_ctrl.h"

#include <wx/sizer.h>

#include "controls/bound_objects.h"
#include "controls/check_property_box.h"
#include "controls/controls_test_fixture.h"
#include "controls/number_property_box.h"

namespace pelarn {
namespace {

using test::lamp;
using power_box = number_property_box<lamp, float>;

// Gives each test one attached-on-demand box and two lamps, so that moving a box between objects
// can be observed from both sides.
class property_ctrl_test : public test::controls_test {
protected:
    void SetUp() override
    {
        controls_test::SetUp();
        box = make_power_box();
    }

    // A power box whose getter counts how often the control was refreshed.
    power_box* make_power_box(bool with_setter = true)
    {
        // Stays empty when no setter is wanted, which makes a box that shows the property but
        // never writes it.
        power_box::setter_type setter;
        if (with_setter) setter = &lamp::set_power;
        // The counter belongs to the fixture, so boxes made here share it: with two of them
        // attached, refreshes is the sum of both.
        auto* b = new power_box(panel, false, [this](lamp* l) { ++refreshes; return l->power(); },
                                setter, "power");
        panel->GetSizer()->Add(b, 0, wxALL, 4);
        layout();
        return b;
    }

    std::string text_of(wxTextCtrl* t) const { return t->GetValue().utf8_str().data(); }

    // The user types a number and presses Enter.
    static void commit_text(number_box* b, const char* text)
    {
        b->ChangeValue(wxString::FromUTF8(text));
        b->send_value_changed();
    }

    // Attaching reads the property once, so tests that look at later refreshes set this back to 0
    // after set_target.
    int refreshes = 0;
    power_box* box = nullptr;
    lamp first;
    lamp second;
};

TEST_F(property_ctrl_test, a_detached_box_stays_enabled_with_its_initial_value)
{
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_EQ(text_of(box), "0");
    EXPECT_EQ(box->target(), nullptr);
    commit_text(box, "3");  // nothing to write to
    EXPECT_TRUE(first.calls.empty());
}

TEST_F(property_ctrl_test, retarget_shows_the_value_and_detaching_disables)
{
    first.set_power(2.5f);
    box->set_target(&first);
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_EQ(text_of(box), "2.50");
    box->set_target(nullptr);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_EQ(text_of(box), "2.50");  // keeps what it shows
}

TEST_F(property_ctrl_test, retarget_to_the_same_object_refreshes_again)
{
    box->set_target(&first);
    EXPECT_EQ(refreshes, 1);
    // The box does not compare the new target with the old one, so even the same object is read
    // again.
    box->set_target(&first);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(property_ctrl_test, retarget_moves_the_single_connection)
{
    box->set_target(&first);
    box->set_target(&second);
    // Moving to another object closes the old connection; otherwise changes to the first lamp
    // would still refresh the box.
    EXPECT_EQ(first.property_changed.num_slots(), 0u);
    EXPECT_EQ(second.property_changed.num_slots(), 1u);
    refreshes = 0;
    first.set_power(7.0f);
    EXPECT_EQ(refreshes, 0);
    second.set_power(8.0f);
    EXPECT_EQ(text_of(box), "8.00");
}

TEST_F(property_ctrl_test, follows_its_property_and_the_all_event_only)
{
    box->set_target(&first);
    refreshes = 0;
    // The event carries the name of the changed property, and the box ignores one that is neither
    // its own nor "all".
    first.set_on(true);  // another property
    EXPECT_EQ(refreshes, 0);
    first.set_power(4.0f);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(text_of(box), "4.00");
    // Nothing changed in the lamp, yet "all" makes the box read its property again, taking the
    // count from 1 to 2.
    first.raise_property_changed("all");
    EXPECT_EQ(refreshes, 2);
}

TEST_F(property_ctrl_test, an_edit_calls_the_setter_once_without_echo)
{
    box->set_target(&first);
    refreshes = 0;
    // The edit runs from the field to the setter, whose event arrives while the box is still
    // writing and is held off by the guard. Afterwards the box reads the property once.
    commit_text(box, "6.5");
    EXPECT_EQ(first.power(), 6.5f);
    EXPECT_EQ(first.calls["power"], 1);
    // One read of the value in effect after the write; the setter's event does not
    // come back into the box as a second refresh.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(property_ctrl_test, the_editing_box_shows_the_value_the_setter_kept)
{
    box->set_target(&first);
    // 50 is written once and kept as 10, so the read after the write replaces the typed text with
    // "10.00".
    commit_text(box, "50");
    EXPECT_EQ(first.power(), 10.0f);  // the setter clamped it
    EXPECT_EQ(text_of(box), "10.00");
    EXPECT_EQ(first.calls["power"], 1);
    first.raise_property_changed("power");
    EXPECT_EQ(text_of(box), "10.00");
}

TEST_F(property_ctrl_test, another_box_on_the_same_property_follows_an_edit)
{
    power_box* twin = make_power_box();
    box->set_target(&first);
    twin->set_target(&first);
    // The setter's event refreshes the twin. Setting its text announces a change in turn, which
    // the guard must keep from becoming a second write.
    commit_text(box, "3.25");
    EXPECT_EQ(text_of(twin), "3.25");
    EXPECT_EQ(first.calls["power"], 1);  // the twin's refresh wrote nothing back
}

TEST_F(property_ctrl_test, a_box_without_setter_never_writes)
{
    power_box* read_only = make_power_box(false);
    read_only->set_target(&first);
    // Without a setter there is no write and so no event or read after it, which is why "9" stays
    // in the field while the lamp keeps 1.
    commit_text(read_only, "9");
    EXPECT_EQ(first.calls["power"], 0);
    EXPECT_EQ(text_of(read_only), "9");
    EXPECT_EQ(first.power(), 1.0f);
}

TEST_F(property_ctrl_test, typing_and_leaving_the_field_write_through_the_setter)
{
    box->set_target(&first);
    focus(box);
    box->SelectAll();
    type("2.75");
    press_key(WXK_RETURN);
    EXPECT_EQ(first.power(), 2.75f);
    EXPECT_EQ(first.calls["power"], 1);
    // The field read "1.00" at focus gain and reads "2.75" now, so leaving commits although Enter
    // already did. The setter runs a second time with an equal value.
    click_elsewhere();  // commits again; the equal value changes nothing
    EXPECT_EQ(first.calls["power"], 2);
    EXPECT_EQ(first.power(), 2.75f);
}

TEST_F(property_ctrl_test, a_destroyed_box_leaves_no_connection)
{
    box->set_target(&first);
    // Destroy deletes a child window at once, so the connection is gone without handling pending
    // events. The box pointer must not be used after this.
    box->Destroy();
    EXPECT_EQ(first.property_changed.num_slots(), 0u);
    first.set_power(5.0f);  // reaches nothing
}

TEST_F(property_ctrl_test, a_check_box_binds_a_bool)
{
    auto* check = new check_property_box<lamp>(panel, wxT("On"), &lamp::on, &lamp::set_on, "on");
    EXPECT_EQ(check->GetName(), wxT("check"));
    check->set_target(&first);
    EXPECT_FALSE(check->GetValue());
    // SetValue changes the tick without an event, so the click is built by hand to start the
    // write.
    check->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, check->GetId());
    click.SetEventObject(check);
    click.SetInt(1);
    check->ProcessWindowEvent(click);
    EXPECT_TRUE(first.on());
    first.set_on(false);
    EXPECT_FALSE(check->GetValue());
}

TEST_F(property_ctrl_test, a_box_without_getter_shows_the_kinds_default)
{
    auto* check = new check_property_box<lamp>(panel, wxT("On"), check_property_box<lamp>::getter_type(),
                                               &lamp::set_on, "on");
    first.set_on(true);
    // Ticked first, so that the unticked state below can only come from set_target applying the
    // default, although the lamp's own value is true.
    check->SetValue(true);
    check->set_target(&first);
    EXPECT_FALSE(check->GetValue());
}

} // namespace
} // namespace pelarn
