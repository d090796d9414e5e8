/*
 * Checks the tool bar's item layout, its radio and check states, and what a click sets off. Most
 * clicks are made-up mouse events handed to the bar; its menu events climb to the frame, whose
 * handler writes them into a shared log. Commands registered for a test write to the same log, so
 * a single comparison proves both what ran and in which order. Commands live in a global manager
 * and have to be removed after the test, while one test uses a real pointer and another reads
 * pixels off the screen.
 */
#include "controls/tool_bar.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "commands/command_manager.h"
#include "controls/controls_test_fixture.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"

namespace pelarn {
namespace {

// The plain colour is what the test for disabled bars reads back from the screen. A button is six
// pixels larger than its picture each way, so square(16) gives 22.
wxBitmap square(int size)
{
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), 40, 90, 160);
    return wxBitmap(image);
}

class tool_bar_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame = new wxFrame(nullptr, wxID_ANY, "tool bar", wxPoint(20, 20), wxSize(400, 200));
        bar = new tool_bar(frame);
        // The logged number is the event's integer, which carries the check state: 1 for checked,
        // 0 for unchecked or for a plain button.
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            log.push_back("menu " + std::to_string(e.GetId()) + " " + std::to_string(e.GetInt()));
        });
        frame->Show();
        test::pump_events();
    }

    void TearDown() override
    {
        // The manager outlives the fixture, and the commands made by add_command hold a pointer to
        // it. Left registered, they could write to a dead log and clash with later tests.
        for (const std::string& name : commands)
            command_manager::instance().remove(name);
        frame->Destroy();
        test::pump_events();
    }

    void add_command(const std::string& name)
    {
        command_manager::instance().add(name, "", "Test", [this, name] { log.push_back(name); });
        commands.push_back(name);
    }

    void mouse(wxEventType type, const wxPoint& at)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(bar);
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        bar->HandleWindowEvent(event);
    }

    void click(int index)
    {
        // Three pixels in from the corner is inside even the 8 by 8 button of an item without a
        // picture.
        const wxPoint centre = bar->item_rect(index).GetPosition() + wxPoint(3, 3);
        mouse(wxEVT_LEFT_DOWN, centre);
        mouse(wxEVT_LEFT_UP, centre);
    }

    // Breaks and separators have an entry too and read as false, so the positions match the item
    // indices.
    std::vector<bool> checks() const
    {
        std::vector<bool> states;
        for (tool_bar_item* item : bar->items())
            states.push_back(item->checked());
        return states;
    }

    wxFrame* frame = nullptr;
    tool_bar* bar = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> commands;
};

TEST_F(tool_bar_test, an_empty_bar_asks_for_one_pixel)
{
    EXPECT_EQ(bar->GetBestSize(), wxSize(1, 1));
    EXPECT_EQ(bar->GetName(), "tool_bar");
}

TEST_F(tool_bar_test, buttons_sit_one_pixel_apart_and_a_separator_spans_the_line)
{
    bar->add_item(1, "one", square(16), "", tool_bar_item::normal);
    bar->add_item(2, "two", square(16), "", tool_bar_item::normal);
    bar->add_separator();
    bar->add_item(3, "none", wxNullBitmap, "", tool_bar_item::normal);
    EXPECT_EQ(bar->item_rect(0), wxRect(1, 1, 22, 22));
    // The first button starts at 1 and is 22 wide, so after a one pixel gap the next starts at 24.
    // The separator takes one pixel at 47, and the last button follows at 49.
    EXPECT_EQ(bar->item_rect(1), wxRect(24, 1, 22, 22));
    EXPECT_EQ(bar->item_rect(2), wxRect(47, 1, 1, 22));
    EXPECT_EQ(bar->item_rect(3), wxRect(49, 1, 8, 8));
    // There is a margin before the items but none after: 49 + 8 = 57 wide and 1 + 22 = 23 high.
    EXPECT_EQ(bar->GetBestSize(), wxSize(57, 23));
}

TEST_F(tool_bar_test, a_break_starts_a_new_line_or_column)
{
    bar->add_item(1, "", square(16), "", tool_bar_item::normal);
    bar->add_break();
    bar->add_item(2, "", square(10), "", tool_bar_item::normal);
    // The break is an item itself, at index 1, so the second button has index 2. Its line starts
    // below the tallest button: 1 + 22 + 1 = 24.
    EXPECT_EQ(bar->item_rect(2), wxRect(1, 24, 16, 16));
    bar->set_vertical(true);
    EXPECT_TRUE(bar->is_vertical());
    EXPECT_EQ(bar->item_rect(1), wxRect(1, 24, 22, 1));
    // In a vertical bar the same break opens a column, so the 24 moves from y to x.
    EXPECT_EQ(bar->item_rect(2), wxRect(24, 1, 16, 16));
}

TEST_F(tool_bar_test, a_control_is_reparented_and_centred_across_the_line)
{
    auto* label = new wxStaticText(frame, wxID_ANY, "label");
    label->SetSize(30, 10);
    bar->add_item(1, "", square(16), "", tool_bar_item::normal);
    tool_bar_item* item = bar->add_control(label);
    EXPECT_EQ(label->GetParent(), bar);
    EXPECT_EQ(item->kind(), tool_bar_item::control);
    EXPECT_EQ(bar->item_rect(1), wxRect(24, 1, 30, 22));
    // The line is 22 high and the label 10, so it sits at 1 + (22 - 10) / 2 = 7.
    EXPECT_EQ(label->GetPosition(), wxPoint(24, 7));

    // A button put before it moves it along.
    bar->insert_item(0, 2, "", square(16), "", tool_bar_item::normal);
    // The new button takes 22 pixels and a gap of one, which shifts the label from 24 to 47. The
    // bar has to move the child window itself, as no sizer does it.
    EXPECT_EQ(label->GetPosition(), wxPoint(47, 7));

    bar->remove_item(2, true);
    EXPECT_EQ(bar->count(), 2);
    // The control may be deleted with a delay, so events are pumped before the children are
    // counted. Buttons are drawn by the bar and are no child windows, hence the expected zero.
    test::pump_events();
    EXPECT_EQ(bar->GetChildren().GetCount(), 0u);
}

TEST_F(tool_bar_test, bad_indices_are_refused_and_leave_the_items)
{
    bar->add_item(1, "", square(16), "", tool_bar_item::normal);
    // With one item, index 2 lies beyond even the end position. Removing and measuring need an
    // existing item, so there index 1 is already refused.
    EXPECT_THROW_MESSAGE(bar->insert_item(2, 1, "", wxNullBitmap, "", tool_bar_item::normal),
                         std::invalid_argument, "invalid index");
    EXPECT_THROW_MESSAGE(bar->insert_separator(-1), std::invalid_argument, "invalid index");
    EXPECT_THROW_MESSAGE(bar->insert_control(5, nullptr), std::invalid_argument, "invalid index");
    EXPECT_THROW_MESSAGE(bar->remove_item(1, false), std::invalid_argument, "invalid index");
    EXPECT_THROW_MESSAGE(bar->item_rect(1), std::invalid_argument, "invalid index");
    EXPECT_EQ(bar->count(), 1);
}

TEST_F(tool_bar_test, radio_groups_are_cut_by_separators_only)
{
    tool_bar_item* a = bar->add_radio_item(1, "", square(16), "");
    bar->add_break();
    tool_bar_item* b = bar->add_radio_item(2, "", square(16), "");
    bar->add_check_item(3, "", square(16), "");
    bar->add_separator();
    tool_bar_item* c = bar->add_radio_item(4, "", square(16), "");

    a->set_checked(true);
    c->set_checked(true);
    bar->item(3)->set_checked(true);
    // The order is a, break, b, check button, separator, c. The separator lets a and c be checked
    // together.
    EXPECT_EQ(checks(), (std::vector<bool>{true, false, false, true, false, true}));
    b->set_checked(true);
    // Checking b clears a across the break, so both are one group. The check button between b and
    // the separator keeps its state.
    EXPECT_EQ(checks(), (std::vector<bool>{false, false, true, true, false, true}));
    // Setting the state from code sends no event and runs no command.
    EXPECT_TRUE(log.empty());
}

TEST_F(tool_bar_test, clicking_radio_buttons_sends_only_for_the_newly_checked_one)
{
    add_command("tool_bar_test_radio");
    bar->add_radio_item(11, "", square(16), "", "tool_bar_test_radio");
    bar->add_radio_item(12, "", square(16), "", "tool_bar_test_radio");
    bar->item(0)->set_checked(true);

    // The button is already checked, so the click changes nothing and sends nothing.
    click(0);
    EXPECT_TRUE(log.empty());
    click(1);
    // Button 11 loses its check without an event of its own.
    EXPECT_EQ(log, (std::vector<std::string>{"menu 12 1", "tool_bar_test_radio"}));
    EXPECT_EQ(checks(), (std::vector<bool>{false, true}));
}

TEST_F(tool_bar_test, clicking_a_check_button_toggles_it_and_sends_the_new_state)
{
    bar->add_check_item(21, "", square(16), "");
    click(0);
    click(0);
    // The state is flipped before the event goes out, so the handler gets the new value.
    EXPECT_EQ(log, (std::vector<std::string>{"menu 21 1", "menu 21 0"}));
}

TEST_F(tool_bar_test, a_click_sends_the_menu_event_then_runs_the_command)
{
    add_command("tool_bar_test_run");
    bar->add_item(31, "", square(16), "", tool_bar_item::normal, "tool_bar_test_run");
    bar->add_item(32, "", square(16), "", tool_bar_item::normal, "tool_bar_test_no_such_command");
    click(0);
    click(1);
    // An unknown command name is no error: the menu event for 32 is still sent and nothing follows
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"menu 31 0", "tool_bar_test_run", "menu 32 0"}));
}

TEST_F(tool_bar_test, releasing_outside_the_pressed_button_does_nothing)
{
    bar->add_check_item(41, "", square(16), "");
    bar->add_item(42, "", square(16), "", tool_bar_item::normal);
    mouse(wxEVT_LEFT_DOWN, wxPoint(5, 5));
    // The first button covers x from 1 to 22, so 30 lies on the second one. A click needs press
    // and release on the same button, so neither reacts.
    mouse(wxEVT_LEFT_UP, wxPoint(30, 5));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(bar->item(0)->checked());
    EXPECT_FALSE(bar->HasCapture());
}

TEST_F(tool_bar_test, a_command_that_throws_passes_out_and_releases_the_button)
{
    command_manager::instance().add("tool_bar_test_throw", "", "Test",
                                    [] { throw std::runtime_error("command failed"); });
    // Registered without add_command, so the name is noted here for TearDown to remove.
    commands.push_back("tool_bar_test_throw");
    bar->add_item(51, "", square(16), "", tool_bar_item::normal, "tool_bar_test_throw");
    EXPECT_THROW(bar->item(0)->click(), std::runtime_error);
    // The menu event goes out before the command runs, so the failed click has already left an
    // entry.
    log.clear();

    // From the mouse handler the toolkit hands the exception on to the loop.
    mouse(wxEVT_LEFT_DOWN, wxPoint(5, 5));
    // The exception may come straight out of the handler or not until the event loop runs, so both
    // steps are inside the check.
    EXPECT_THROW(
        {
            mouse(wxEVT_LEFT_UP, wxPoint(5, 5));
            test::pump_events();
        },
        std::runtime_error);
    // Pressing elsewhere afterwards must not click the old button.
    mouse(wxEVT_LEFT_UP, wxPoint(5, 5));
    // The one entry stems from the release that threw. The release after it finds no pressed
    // button and adds nothing.
    EXPECT_EQ(log, std::vector<std::string>{"menu 51 0"});
}

TEST_F(tool_bar_test, update_ui_handlers_set_the_check_state)
{
    bar->add_radio_item(61, "", square(16), "");
    bar->add_radio_item(62, "", square(16), "");
    bar->add_check_item(63, "", square(16), "");
    // The frame answers for the item's id. Checking 62 this way must clear 61, just as a call to
    // set_checked would.
    frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Check(true); e.Enable(false); }, 62);
    frame->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Check(true); }, 63);
    bar->item(0)->set_checked(true);
    bar->UpdateWindowUI(wxUPDATE_UI_NONE);
    EXPECT_EQ(checks(), (std::vector<bool>{false, true, true}));
    // The handler disabled the item with id 62, which must not disable the whole bar.
    EXPECT_TRUE(bar->IsEnabled());
}

TEST_F(tool_bar_test, a_real_mouse_click_reaches_the_button)
{
    add_command("tool_bar_test_real");
    bar->add_item(71, "seventy one", square(16), "", tool_bar_item::normal, "tool_bar_test_real");
    bar->SetSize(bar->GetBestSize());
    test::pump_events();
    wxUIActionSimulator sim;
    sim.MouseMove(bar->ClientToScreen(wxPoint(10, 10)));
    test::pump_events();
    sim.MouseClick();
    // Two entries are expected, the menu event and the command, so waiting for both avoids
    // comparing too early.
    ASSERT_TRUE(test::pump_until([this] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"menu 71 0", "tool_bar_test_real"}));
    EXPECT_EQ(bar->GetToolTipText(), "seventy one");
}

// A render locks the dock window a bar is in (a panel: the toolkit passes the state of
// a panel on to its children, never that of a frame): the bar then draws its
// buttons grey, as the toolkit draws its own disabled controls, and in colour again
// once unlocked.
TEST_F(tool_bar_test, a_bar_in_a_disabled_window_draws_its_buttons_grey)
{
    auto* dock = new wxPanel(frame, wxID_ANY, wxPoint(0, 60), wxSize(300, 100));
    auto* docked = new tool_bar(dock);
    docked->add_item(72, "seventy two", square(16), "", tool_bar_item::normal, "");
    docked->SetSize(docked->GetBestSize());
    // The middle of the button's picture, away from any frame the bar draws.
    const wxRect r = docked->item_rect(0);
    const wxPoint middle = docked->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    // Events are pumped first so that the repaint is on the screen before the pixel is read. If
    // the screen can't be read, the invalid colour makes the comparisons with the picture's colour
    // fail.
    const auto shown = [&middle] {
        test::pump_events(5);
        const wxImage shot = test::read_screen(wxRect(middle, wxSize(1, 1)));
        return shot.IsOk() ? wxColour(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0)) : wxColour();
    };
    ASSERT_EQ(shown(), wxColour(40, 90, 160));
    dock->Disable();
    // The dock was disabled, not the bar; IsEnabled takes the parents into account.
    ASSERT_FALSE(docked->IsEnabled());
    const wxColour locked = shown();
    // Greyed: far less coloured than the picture.
    EXPECT_LT(locked.Blue() - locked.Red(), (160 - 40) / 2) << locked.GetAsString().utf8_str().data();
    dock->Enable();
    EXPECT_EQ(shown(), wxColour(40, 90, 160));
}

} // namespace
} // namespace pelarn
