// The two small dialogs commands ask with: the number dialog and the UV image size
// dialog with its size check and defaults. Screenshots go to $PELARN_SHOT_DIR when set.
#include "commands/input_number_dialog.h"
#include "commands/save_uv_size_dialog.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>

#include "commands/commands_test_fixture.h"
#include "controls/number_box.h"
#include "controls/slider_number_box.h"
#include "controls/uv_box.h"

namespace pelarn {
namespace {

// Finds the size boxes by type, since the dialog does not expose them. Only direct children are
// searched, in the order they were created, so index 0 is the width and index 1 the height;
// changing that order in the dialog would swap them here.
std::vector<number_box*> size_boxes(save_uv_size_dialog& dialog)
{
    std::vector<number_box*> boxes;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* box = dynamic_cast<number_box*>(child)) boxes.push_back(box);
    return boxes;
}

// Shows the dialog without a modal loop and saves the screen, for a person to look at.
void take_screenshot(wxDialog& dialog, const char* name)
{
    const char* folder = std::getenv("PELARN_SHOT_DIR");
    if (!folder) return;
    dialog.Show();
    // Lets the window system draw the dialog before the screen is captured.
    test::pump_events(20);
    const std::string command = std::string("import -window root ") + folder + "/" + name + ".png";
    EXPECT_EQ(std::system(command.c_str()), 0);
    dialog.Hide();
}

class command_input_dialogs_test : public ::testing::Test {
protected:
    // Makes a failed wxWidgets assertion count as a test failure.
    void SetUp() override { test::fail_on_wx_asserts(); }
};

TEST_F(command_input_dialogs_test, the_size_dialog_starts_with_the_defaults)
{
    save_uv_size_dialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxT("UV image size and range"));
    EXPECT_EQ(dialog.width(), 512);
    EXPECT_EQ(dialog.height(), 512);
    EXPECT_EQ(dialog.uv_min(), uv(0, 0));
    EXPECT_EQ(dialog.uv_max(), uv(1, 1));
    take_screenshot(dialog, "save_uv_size_dialog");
}

// The sizes are kept as typed text, so that input which is no number at all can be tried too.
struct size_case {
    const char* width;
    const char* height;
    bool valid;
};

// Covers both ends of the range: 1 and 2048 pass, 0 and 2049 fail. One bad box is enough to refuse
// the pair, as "512" with "-3" shows. A single dialog serves all the cases, so an earlier refusal
// must not affect a later check.
TEST_F(command_input_dialogs_test, only_whole_sizes_from_1_to_2048_pass)
{
    const size_case cases[] = {{"2048", "2048", true}, {"1", "1", true},     {"0", "512", false},
                               {"512", "-3", false},   {"2049", "8", false}, {"0.5", "512", false},
                               {"nan", "512", false},  {"abc", "512", false}, {"512", "1e30", false}};
    save_uv_size_dialog dialog(nullptr);
    const std::vector<number_box*> boxes = size_boxes(dialog);
    ASSERT_EQ(boxes.size(), 2u);
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // ChangeValue sets the text without sending a text event, so Validate has to read the
        // boxes itself.
        boxes[0]->ChangeValue(wxString::FromUTF8(c.width));
        boxes[1]->ChangeValue(wxString::FromUTF8(c.height));
        test::dialog_answers answers;
        // Prepares the answer to the error box only where one is expected; a valid size has to
        // pass without a message.
        if (!c.valid) answers.then_message(wxID_OK);
        EXPECT_EQ(dialog.Validate(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(answers.messages.at(0), "Invalid image size");
            EXPECT_EQ(answers.titles.at(0), "Error");
        }
    }
}

// Moves the width and both UV corners away from their defaults first, so the checks at the end can
// only pass if the button restored them.
TEST_F(command_input_dialogs_test, default_restores_every_value_without_closing)
{
    save_uv_size_dialog dialog(nullptr);
    size_boxes(dialog)[0]->set_value(100);
    for (wxWindow* child : dialog.GetChildren())
        if (auto* range = dynamic_cast<uv_box*>(child)) range->set_value(uv(0.25f, 0.5f));
    wxCommandEvent press(wxEVT_BUTTON, wxID_DEFAULT);
    press.SetEventObject(dialog.FindWindow(wxID_DEFAULT));
    // Delivers the click directly and handles it before returning. A command event travels up from
    // the button to its parents, so it reaches a handler on either the button or the dialog.
    dialog.FindWindow(wxID_DEFAULT)->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(dialog.width(), 512);
    EXPECT_EQ(dialog.uv_min(), uv(0, 0));
    EXPECT_EQ(dialog.uv_max(), uv(1, 1));
    EXPECT_FALSE(dialog.IsModal());
}

// Uses a different value for each numeric argument (minimum 0, maximum 100, precision 2, start 1),
// so two of them passed on in the wrong order would be noticed.
TEST_F(command_input_dialogs_test, the_number_dialog_sets_up_its_slider)
{
    input_number_dialog dialog(nullptr, wxT("Input merge distance threshold."), wxT("Threshold:"),
                               wxT("Input merge distance threshold."), 0.0f, 100.0f, 2, 1.0f);
    EXPECT_FLOAT_EQ(dialog.number()->slider_min(), 0.0f);
    EXPECT_FLOAT_EQ(dialog.number()->slider_max(), 100.0f);
    EXPECT_EQ(dialog.number()->precision(), 2);
    EXPECT_FLOAT_EQ(dialog.value(), 1.0f);
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
    take_screenshot(dialog, "input_number_dialog");
}

} // namespace
} // namespace pelarn
