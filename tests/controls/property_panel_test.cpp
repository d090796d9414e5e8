/*
 * Checks how property_panel passes its target on to the boxes placed on it. lamp_panel makes two
 * boxes as direct children and a third inside a nested window, and counts reads through the power
 * getter, so that a test can tell a real rebinding from a call that does nothing. The fixture adds
 * a new lamp_panel to the controls_test panel for each test; two lamps and a shade serve as the
 * objects to bind.
 */
#include "controls/property_panel.h"

#include <wx/sizer.h>

#include "controls/bound_objects.h"
#include "controls/check_property_box.h"
#include "controls/controls_test_fixture.h"
#include "controls/number_property_box.h"

namespace pelarn {
namespace {

using test::lamp;
using test::shade;

// A panel as the application writes them: boxes created with the panel as parent.
class lamp_panel : public property_panel<lamp> {
public:
    explicit lamp_panel(wxWindow* parent) : property_panel<lamp>(parent)
    {
        power = new number_property_box<lamp, float>(
            this, false, [this](lamp* l) { ++refreshes; return l->power(); }, &lamp::set_power, "power");
        on = new check_property_box<lamp>(this, wxT("On"), &lamp::on, &lamp::set_on, "on");
        // A box inside a nested window is not a box of this panel.
        auto* inner = new wxPanel(this);
        // Getter and setter are those of the box above, so only the different parent can keep this
        // one unbound.
        nested = new check_property_box<lamp>(inner, wxT("Nested"), &lamp::on, &lamp::set_on, "on");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(power, 0, wxALL, 2);
        sizer->Add(on, 0, wxALL, 2);
        sizer->Add(inner, 0, wxALL, 2);
        SetSizerAndFit(sizer);
    }

    number_property_box<lamp, float>* power;
    check_property_box<lamp>* on;
    check_property_box<lamp>* nested;
    int refreshes = 0;
};

class property_panel_test : public test::controls_test {
protected:
    void SetUp() override
    {
        controls_test::SetUp();
        lamps = new lamp_panel(panel);
        panel->GetSizer()->Add(lamps, 0, wxALL, 4);
        layout();
    }

    lamp_panel* lamps = nullptr;
    lamp first;
    lamp second;
    shade other;
};

TEST_F(property_panel_test, is_a_plain_named_panel_without_target)
{
    EXPECT_EQ(lamps->GetName(), wxT("panel"));
    EXPECT_TRUE(lamps->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_EQ(lamps->target(), nullptr);
}

TEST_F(property_panel_test, set_target_binds_the_direct_child_boxes_only)
{
    first.set_power(3.0f);
    first.set_on(true);
    lamps->set_target(&first);
    EXPECT_EQ(lamps->target(), &first);
    EXPECT_EQ(lamps->power->target(), &first);
    EXPECT_EQ(lamps->on->target(), &first);
    EXPECT_TRUE(lamps->on->GetValue());
    EXPECT_EQ(lamps->nested->target(), nullptr);
}

TEST_F(property_panel_test, the_same_target_again_refreshes_nothing)
{
    lamps->set_target(&first);
    // The first binding reads once, the repeated pointer adds nothing, and another lamp adds one
    // more read to make 2.
    EXPECT_EQ(lamps->refreshes, 1);
    lamps->set_target(&first);
    EXPECT_EQ(lamps->refreshes, 1);
    lamps->set_target(&second);
    EXPECT_EQ(lamps->refreshes, 2);
}

TEST_F(property_panel_test, an_object_of_another_class_detaches_every_box)
{
    lamps->set_object(&first);
    EXPECT_TRUE(lamps->power->IsEnabled());
    lamps->set_object(&other);
    EXPECT_EQ(lamps->target(), nullptr);
    EXPECT_FALSE(lamps->power->IsEnabled());
    EXPECT_FALSE(lamps->on->IsEnabled());
    // The boxes also give up their connections to the lamp they showed, so its later changes no
    // longer reach them.
    EXPECT_EQ(first.property_changed.num_slots(), 0u);
}

TEST_F(property_panel_test, null_for_a_panel_that_never_had_a_target_changes_nothing)
{
    lamps->set_object(nullptr);
    EXPECT_TRUE(lamps->power->IsEnabled());
    EXPECT_EQ(lamps->refreshes, 0);
}

TEST_F(property_panel_test, the_all_event_refreshes_every_box_of_the_object)
{
    lamps->set_target(&first);
    lamps->refreshes = 0;
    lamps->on->SetValue(true);  // shown but never written
    first.raise_property_changed("all");
    EXPECT_EQ(lamps->refreshes, 1);
    // The lamp's own state is still off, so the tick vanishes once the box reads it again.
    EXPECT_FALSE(lamps->on->GetValue());
    first.raise_property_changed("select");
    EXPECT_EQ(lamps->refreshes, 1);
}

} // namespace
} // namespace pelarn
