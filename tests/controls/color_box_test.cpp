/*
 * Drives a colour box as a user would and checks the colour it holds, the event it sends and the
 * dialog it opens. The fixture adds one 40 x 20 box to the shown panel. Events are counted on that
 * panel, the box's parent, so the tests also rely on them travelling up from the box. A hook
 * registered for the length of a scope answers the dialogs, so it has to exist before the click or
 * call that opens one.
 */
#include "controls/color_box.h"

#include <dlfcn.h>

#include <functional>

#include <wx/colordlg.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>

#include "controls/controls_test_fixture.h"

namespace pelarn {
namespace {

// Answers every colour dialog without showing it: `answer` sees the dialog (and may
// change its data, as the user would) and returns the button pressed.
class colour_dialog_answerer : public wxModalDialogHook {
public:
    explicit colour_dialog_answerer(std::function<int(wxColourDialog&)> answer)
        : answer_(std::move(answer))
    {
        Register();
    }
    // wx keeps its hooks in one list for the whole program, so the hook must leave it before the
    // callback and whatever that captured are gone.
    ~colour_dialog_answerer() override { Unregister(); }

    int shown = 0;

protected:
    // wx calls this before it shows a modal dialog. A result other than wxID_NONE becomes the
    // result of ShowModal, and the dialog stays unshown.
    int Enter(wxDialog* dialog) override
    {
        auto* colours = dynamic_cast<wxColourDialog*>(dialog);
        if (!colours) {
            ADD_FAILURE() << "unexpected dialog";
            return wxID_CANCEL;
        }
        ++shown;
        return answer_(*colours);
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxColourDialog&)> answer_;
};

// Picks a colour in the toolkit's own colour selection, as the user's click would:
// the dialog reads its answer back from the selection widget when it closes with
// OK. The widget's functions are taken from the running toolkit, whose headers the
// tests do not carry.
void pick_in_dialog(wxColourDialog& dialog, const wxColour& colour)
{
    // Handed to the toolkit by pointer, so the order and type of the four fields must match its
    // own colour struct.
    struct rgba {
        double red, green, blue, alpha;
    };
    using get_selection_function = void* (*)(void*);
    using set_rgba_function = void (*)(void*, const rgba*);
    auto get_selection = reinterpret_cast<get_selection_function>(
        dlsym(RTLD_DEFAULT, "gtk_color_selection_dialog_get_color_selection"));
    auto set_rgba = reinterpret_cast<set_rgba_function>(
        dlsym(RTLD_DEFAULT, "gtk_color_selection_set_current_rgba"));
    // These asserts leave only this function when a symbol is not found; the calling lambda still
    // goes on to return its button.
    ASSERT_NE(get_selection, nullptr);
    ASSERT_NE(set_rgba, nullptr);
    const rgba value{colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, 1.0};
    set_rgba(get_selection(dialog.GetHandle()), &value);
}

class color_box_test : public test::controls_test {
protected:
    void SetUp() override
    {
        // The base class makes the panel and its sizer, so it has to run first.
        controls_test::SetUp();
        box = new color_box(panel, wxID_ANY, wxDefaultPosition, wxSize(40, 20), wxSIMPLE_BORDER);
        panel->GetSizer()->Add(box, 0, wxALL, 4);
        layout();
    }

    // In screen coordinates, as the mouse simulator takes them: a 40 x 20 box at (100, 50) gives
    // (120, 60).
    wxPoint centre_of(wxWindow* w) const
    {
        const wxRect r = w->GetScreenRect();
        return wxPoint(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    }

    color_box* box = nullptr;
};

TEST_F(color_box_test, starts_white_with_a_minimum_size)
{
    EXPECT_EQ(box->color(), color_t<float>(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(box->GetMinSize(), wxSize(24, 16));
}

TEST_F(color_box_test, set_color_stores_truncated_bytes_and_announces)
{
    test::command_counter events(panel, color_box_color_changed_event);
    // 0.5 * 255 is 127.5, cut to 127, so the box reads back 127/255 and not 0.5.
    box->set_color(color_t<float>(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(127, 127, 127));
    EXPECT_FLOAT_EQ(box->color().r, 127.0f / 255.0f);
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(events.last_id, box->GetId());
    // What the box returns equals what it stores, so setting it again sends no event.
    box->set_color(box->color());
    EXPECT_EQ(events.count, 1);
}

TEST_F(color_box_test, channels_outside_0_to_1_are_clamped_and_always_announced)
{
    test::command_counter events(panel, color_box_color_changed_event);
    // Stored as 255, 0 and 63, since 0.25 * 255 is 63.75.
    const color_t<float> wild(2.0f, -1.0f, 0.25f);
    box->set_color(wild);
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(255, 0, 63));
    box->set_color(wild);  // never equal to what is stored
    EXPECT_EQ(events.count, 2);
}

TEST_F(color_box_test, a_click_chooses_from_the_current_colour_and_keeps_custom_colours)
{
    box->set_color(color_t<float>(0.0f, 0.0f, 1.0f));
    // Counting starts after the blue is set, so the one event expected below is the dialog's.
    test::command_counter events(panel, color_box_color_changed_event);
    colour_dialog_answerer answer([](wxColourDialog& dialog) {
        wxColourData& data = dialog.GetColourData();
        EXPECT_TRUE(data.GetChooseFull());
        EXPECT_EQ(data.GetColour(), wxColour(0, 0, 255));
        data.SetCustomColour(0, wxColour(1, 2, 3));
        pick_in_dialog(dialog, wxColour(255, 0, 0));
        return wxID_OK;
    });
    const wxPoint p = centre_of(box);
    simulator.MouseMove(p);
    test::pump_events();
    simulator.MouseClick();
    // The click arrives through the event loop, so its effect has to be waited for.
    test::pump_until([&] { return answer.shown > 0; });
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(box->color(), color_t<float>(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(events.count, 1);

    // A second box's dialog starts with the custom colour the first one chose.
    auto* second = new color_box(panel, wxID_ANY);
    colour_dialog_answerer check([](wxColourDialog& dialog) {
        EXPECT_EQ(dialog.GetColourData().GetCustomColour(0), wxColour(1, 2, 3));
        EXPECT_EQ(dialog.GetColourData().GetColour(), *wxWHITE);
        return wxID_CANCEL;
    });
    // Both hooks are registered now; wx asks the newest first, and its answer keeps the older one
    // from being asked.
    second->choose_color();
    EXPECT_EQ(check.shown, 1);
    EXPECT_EQ(second->color(), color_t<float>(1.0f, 1.0f, 1.0f));
}

TEST_F(color_box_test, releasing_outside_the_box_opens_nothing)
{
    colour_dialog_answerer answer([](wxColourDialog&) { return wxID_OK; });
    const wxPoint p = centre_of(box);
    simulator.MouseMove(p);
    test::pump_events();
    simulator.MouseDown();
    test::pump_events();
    simulator.MouseMove(p.x + 200, p.y + 100);
    test::pump_events();
    simulator.MouseUp();
    test::pump_events(10);
    EXPECT_EQ(answer.shown, 0);
    // The box must give up the mouse even when the button comes up elsewhere, or it would go on
    // receiving all mouse input.
    EXPECT_FALSE(box->HasCapture());
}

} // namespace
} // namespace pelarn
