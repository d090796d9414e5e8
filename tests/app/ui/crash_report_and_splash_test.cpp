#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "app/ui/error_dialog.h"
#include "app/ui/modal_answers.h"
#include "app/ui/pelarn_app.h"
#include "app/ui/pelarn_splash.h"
#include "commands/command_manager.h"
#include "support/gui_test_helpers.h"

namespace pelarn {
namespace {

class crash_report_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        frame_ = new wxFrame(nullptr, wxID_ANY, "crash", wxDefaultPosition, wxSize(300, 300));
        frame_->Show();
    }
    void TearDown() override
    {
        if (command_manager::instance().find("save_as") && registered_)
            command_manager::instance().remove("save_as");
        frame_->Destroy();
        test::pump_events();
    }

    // Runs the report modally and clicks the button from inside its loop.
    int run_and_click(error_dialog& dialog, int button_id)
    {
        dialog.CallAfter([&dialog, button_id] {
            wxCommandEvent click(wxEVT_BUTTON, button_id);
            click.SetEventObject(dialog.FindWindow(button_id));
            dialog.GetEventHandler()->ProcessEvent(click);
        });
        return dialog.ShowModal();
    }

    wxFrame* frame_ = nullptr;
    bool registered_ = false;
    // Other tests of this program register the real commands: their file dialog is cancelled.
    test::modal_answers answers_;
};

TEST_F(crash_report_test, shows_the_error_text_read_only)
{
    error_dialog dialog(frame_, wxT("vector::_M_range_check: index 7"));
    EXPECT_EQ(dialog.GetTitle(), wxT("Error report (pelarn crashed)"));
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(wxT("text")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), wxT("vector::_M_range_check: index 7"));
    EXPECT_FALSE(text->IsEditable());
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(error_dialog::save_button_id))->GetLabel(),
              wxT("Try to save the document"));
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(error_dialog::exit_button_id))->GetLabel(),
              wxT("Exit"));
}

TEST_F(crash_report_test, save_runs_save_as_and_closes_even_when_it_fails)
{
    int saves = 0;
    if (!command_manager::instance().find("save_as")) {
        command_manager::instance().add("save_as", wxT("Save as"), wxT("File"), [&saves] {
            ++saves;
            throw std::runtime_error("disk full");
        });
        registered_ = true;
    }
    error_dialog dialog(frame_, wxT("boom"));
    EXPECT_EQ(run_and_click(dialog, error_dialog::save_button_id), 0);
    // Either the stand-in ran, or the program's own "save as" asked for a file (and was
    // cancelled): the command ran exactly once.
    EXPECT_EQ(saves + answers_.file_dialogs, 1);
}

TEST_F(crash_report_test, exit_ends_with_one)
{
    error_dialog dialog(frame_, wxT("boom"));
    EXPECT_EQ(run_and_click(dialog, error_dialog::exit_button_id), 1);
}

// The start-up's own error box may come before the main window, whose hook fits every
// later box to the screen: it fits its text itself.
TEST_F(crash_report_test, the_start_up_error_box_fits_the_screen)
{
    show_start_up_error("cannot read " + std::string(200000, 'n'));
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(answers_.messages[0].substr(0, 23), "Error:\ncannot read nnnn");
    test::expect_fits_a_box(answers_.messages[0]);
}

TEST(pelarn_splash_test, shows_the_version_under_the_picture_and_closes_after_its_time)
{
    test::fail_on_wx_asserts();
    EXPECT_EQ(pelarn_splash::version_line(), wxT("pelarn ver 0.3.5"));
    bool closed = false;
    auto* splash = new pelarn_splash(nullptr, true, 300);
    splash->Bind(wxEVT_DESTROY, [&closed](wxWindowDestroyEvent& e) {
        closed = true;
        e.Skip();
    });
    auto* text = dynamic_cast<wxTextCtrl*>(splash->FindWindow(wxT("text")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), wxT("pelarn ver 0.3.5"));
    // The picture itself sits above the text.
    EXPECT_GT(splash->GetSplashWindow()->GetSize().GetHeight(), 10);
    EXPECT_LT(splash->GetSplashWindow()->GetPosition().y, text->GetPosition().y);
    EXPECT_TRUE(test::pump_until([&closed] { return closed; }, 5000));
}

// The version line, aligned right, ends a character's width or so inside the
// splash's edge: its rightmost drawn pixel is read back from the screen.
TEST(pelarn_splash_test, the_version_line_keeps_clear_of_the_right_edge)
{
    test::fail_on_wx_asserts();
    auto* splash = new pelarn_splash(nullptr, false, 300);
    auto* text = dynamic_cast<wxTextCtrl*>(splash->FindWindow(wxT("text")));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(test::pump_until([splash] { return splash->IsShownOnScreen(); }));
    test::pump_events(10);
    const wxRect whole = splash->GetScreenRect();
    const wxRect line = text->GetScreenRect();
    wxBitmap shot(whole.GetSize());
    {
        wxMemoryDC copy(shot);
        wxScreenDC screen;
        copy.Blit(0, 0, whole.width, whole.height, &screen, whole.x, whole.y);
    }
    const wxImage image = shot.ConvertToImage();
    // The text is dark on the splash's light background.
    int rightmost = -1;
    for (int y = line.y - whole.y; y < line.GetBottom() - whole.y; ++y)
        for (int x = line.x - whole.x; x <= line.GetRight() - whole.x && x < whole.width; ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 100) rightmost = std::max(rightmost, x);
    ASSERT_GE(rightmost, 0) << "no text drawn";
    EXPECT_GE(whole.width - 1 - rightmost, text->GetCharWidth()) << "the text ends at " << rightmost << " of "
                                                                 << whole.width;
    splash->Close(true);
    test::pump_events();
}

TEST(pelarn_splash_test, without_time_out_it_stays_until_closed)
{
    test::fail_on_wx_asserts();
    bool closed = false;
    auto* splash = new pelarn_splash(nullptr, false, 300);
    splash->Bind(wxEVT_DESTROY, [&closed](wxWindowDestroyEvent& e) {
        closed = true;
        e.Skip();
    });
    test::pump_until([] { return false; }, 600);
    EXPECT_FALSE(closed);
    splash->Close(true);
    EXPECT_TRUE(test::pump_until([&closed] { return closed; }, 3000));
}

} // namespace
} // namespace pelarn
