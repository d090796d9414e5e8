/*
 * Checks how a container picks the property panel for an object by its class name, shows it and
 * hands it the object. The fixture registers one panel for "lamp"; show_panel then switches
 * between lamps, a shade without a panel, and null. A panel that leaves view is hidden and
 * detached, so its boxes let go of the old object. Removing a panel takes it out of the registry
 * and the layout, but it stays current until the next show_panel. The last test covers scrolling,
 * where hidden panels must not sit directly in the scrolled window.
 */
#include "controls/property_panel_container.h"

#include <stdexcept>

#include <wx/sizer.h>

#include "controls/bound_objects.h"
#include "controls/controls_test_fixture.h"
#include "controls/number_property_box.h"
#include "controls/property_panel.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

using test::lamp;
using test::shade;

// A small panel with a single box whose getter counts its reads, so tests can tell a retarget that
// refreshed from one that was skipped.
class container_lamp_panel : public property_panel<lamp> {
public:
    explicit container_lamp_panel(wxWindow* parent) : property_panel<lamp>(parent)
    {
        // The box is a child of the panel and gets its target through it: the tests attach the
        // panel alone and see this box refreshed or disabled.
        power = new number_property_box<lamp, float>(
            this, false, [this](lamp* l) { ++refreshes; return l->power(); }, &lamp::set_power, "power");
        SetSizerAndFit(new wxBoxSizer(wxVERTICAL));
        GetSizer()->Add(power, 0, wxALL, 2);
        Fit();
    }

    number_property_box<lamp, float>* power;
    int refreshes = 0;
};

class property_panel_container_test : public test::controls_test {
protected:
    // The panel is registered but not shown, so each test begins with no current panel.
    void SetUp() override
    {
        controls_test::SetUp();
        container = new property_panel_container(panel);
        container->SetMinSize(wxSize(200, 120));
        panel->GetSizer()->Add(container, 1, wxEXPAND | wxALL, 4);
        lamps = new container_lamp_panel(container);
        // The name has to equal the class name that lamp reports, as show_panel looks it up by
        // that. The last argument decides whether the panel stretches in height.
        container->add_panel(lamps, "lamp", true, false);
        layout();
    }

    property_panel_container* container = nullptr;
    container_lamp_panel* lamps = nullptr;
    lamp first;
    lamp second;
    shade other;
};

TEST_F(property_panel_container_test, is_a_scrolled_panel_with_registered_panels_hidden)
{
    EXPECT_EQ(container->GetName(), wxT("panel"));
    int x = 0, y = 0;
    container->GetScrollPixelsPerUnit(&x, &y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 16);
    EXPECT_FALSE(lamps->IsShown());
    EXPECT_EQ(container->current(), nullptr);
    ASSERT_NE(lamps->GetContainingSizer(), nullptr);
    // wxEXPAND fills the width, while proportion 0 leaves the height at the panel's own size.
    EXPECT_EQ(lamps->GetContainingSizer()->GetItem(lamps)->GetFlag(), wxEXPAND);
    EXPECT_EQ(lamps->GetContainingSizer()->GetItem(lamps)->GetProportion(), 0);
    // Asks for a descendant and not a direct child, since the container may keep its panels in an
    // inner window.
    EXPECT_TRUE(container->IsDescendant(lamps));
}

TEST_F(property_panel_container_test, add_panel_refuses_null_and_a_second_panel_for_a_class)
{
    EXPECT_THROW_MESSAGE(container->add_panel(nullptr, "shade", false, false), std::invalid_argument,
                         "null panle");
    auto* again = new container_lamp_panel(container);
    EXPECT_THROW_MESSAGE(container->add_panel(again, "lamp", false, false), std::invalid_argument,
                         "already added classname's panel");
    // The refused panel must leave no trace: it joins no sizer, and the first panel is neither
    // replaced nor shown.
    EXPECT_EQ(lamps->GetContainingSizer()->GetItemCount(), 1u);
    EXPECT_EQ(again->GetContainingSizer(), nullptr);
    EXPECT_FALSE(lamps->IsShown());
    container->show_panel(&first);
    EXPECT_EQ(container->current(), lamps);  // the first registration stays
}

TEST_F(property_panel_container_test, shows_the_panel_of_the_objects_class_and_hands_it_the_object)
{
    container->show_panel(&first);
    EXPECT_EQ(container->current(), lamps);
    EXPECT_TRUE(lamps->IsShown());
    EXPECT_EQ(lamps->target(), &first);
}

TEST_F(property_panel_container_test, an_unregistered_class_hides_and_detaches_the_current_panel)
{
    container->show_panel(&first);
    // No panel is registered for shade, so the lamp panel has to go; left attached, it would go on
    // editing an object that is no longer chosen.
    container->show_panel(&other);
    EXPECT_EQ(container->current(), nullptr);
    EXPECT_FALSE(lamps->IsShown());
    EXPECT_EQ(lamps->target(), nullptr);
    EXPECT_FALSE(lamps->power->IsEnabled());
}

TEST_F(property_panel_container_test, null_hides_and_detaches_the_current_panel)
{
    container->show_panel(&first);
    container->show_panel(nullptr);
    EXPECT_EQ(container->current(), nullptr);
    EXPECT_FALSE(lamps->IsShown());
    // With the panel detached, its box has closed its connection to the lamp as well.
    EXPECT_EQ(first.property_changed.num_slots(), 0u);
}

TEST_F(property_panel_container_test, a_panel_that_stays_is_retargeted_and_not_refreshed_for_the_same_object)
{
    container->show_panel(&first);
    EXPECT_EQ(lamps->refreshes, 1);
    // The container compares objects and skips the retarget here. A box given the same target
    // directly would read it again.
    container->show_panel(&first);
    EXPECT_EQ(lamps->refreshes, 1);
    container->show_panel(&second);
    EXPECT_TRUE(lamps->IsShown());
    EXPECT_EQ(lamps->target(), &second);
    EXPECT_EQ(lamps->refreshes, 2);
}

TEST_F(property_panel_container_test, remove_panel_detaches_from_the_layout_only)
{
    EXPECT_THROW_MESSAGE(container->remove_panel("shade"), std::invalid_argument, "unknown classname");
    container->show_panel(&first);
    // Kept before the removal, because afterwards the panel no longer knows its sizer.
    wxSizer* layout_of_panels = lamps->GetContainingSizer();
    container->remove_panel("lamp");
    EXPECT_EQ(layout_of_panels->GetItemCount(), 0u);
    EXPECT_EQ(lamps->GetContainingSizer(), nullptr);
    EXPECT_EQ(container->current(), lamps);  // callers show another object first
    EXPECT_TRUE(lamps->IsShown());
    EXPECT_TRUE(container->IsDescendant(lamps));
    // Showing the next object without a panel for it still takes the removed
    // panel out of sight and detaches it.
    container->show_panel(&second);
    EXPECT_EQ(container->current(), nullptr);
    EXPECT_FALSE(lamps->IsShown());
    EXPECT_EQ(lamps->target(), nullptr);
}

TEST_F(property_panel_container_test, a_stretched_panel_takes_the_height)
{
    // The name must be free before it can be registered again, so the panel is removed first.
    // Showing null then hides and detaches it, as removal alone does not.
    container->remove_panel("lamp");
    container->show_panel(nullptr);
    container->add_panel(lamps, "lamp", true, true);
    container->show_panel(&first);
    layout();
    EXPECT_EQ(lamps->GetContainingSizer()->GetItem(lamps)->GetProportion(), 1);
    // Proportion 1 gives the panel the spare height, and being the only one shown it fills the
    // client area once the layout has run.
    EXPECT_EQ(lamps->GetSize().y, container->GetClientSize().y);
}

TEST_F(property_panel_container_test, scrolling_moves_the_shown_panel_and_no_hidden_window_of_the_scrolled_area)
{
    // The toolkit refuses to move hidden windows that sit directly in a scrolled
    // area, and complains on every scroll step.
    auto* hidden = new container_lamp_panel(container);
    // Registered under a name that is not shown in this test, so it stays hidden while the lamp
    // panel is current.
    container->add_panel(hidden, "lantern", false, false);
    container->show_panel(&first);
    layout();
    // Each direct child is visible, so the hidden panel can only be a descendant through some
    // window in between.
    for (wxWindow* child : container->GetChildren()) EXPECT_TRUE(child->IsShown()) << child->GetName();
    EXPECT_TRUE(container->IsDescendant(hidden));
    EXPECT_FALSE(hidden->IsShown());

    // Makes the area 200 pixels taller than the view. Without that room the container could not
    // scroll the 48 pixels asked for below.
    container->SetVirtualSize(container->GetClientSize().x, container->GetClientSize().y + 200);
    // Measured on screen before scrolling, as the starting point for the comparison at the end.
    const int top = lamps->GetScreenPosition().y;
    container->Scroll(0, 3);
    test::pump_events();
    int x = 0, y = 0;
    container->GetViewStart(&x, &y);
    EXPECT_EQ(y, 3);
    // Three steps of 16 pixels move the panel up by 48.
    EXPECT_EQ(lamps->GetScreenPosition().y, top - 3 * 16);
}

} // namespace
} // namespace pelarn
