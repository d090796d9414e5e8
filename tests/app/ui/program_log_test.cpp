// The program's log: warnings reach a log window shown without a modal box, so a
// failed save tells the user what it lost without stopping a script or the program.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/app_language.h"
#include "app/application_startup.h"
#include "app/ui/modal_answers.h"
#include "app/ui/program_log.h"
#include "app/ui/startup_registration.h"
#include "app/ui/wheel_scroll.h"
#include "core/document.h"
#include "core/pelarn_config.h"
#include "rendering/pelarn_renderer.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"
#include "util/warnings.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

class program_log_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The document needs its static objects (the renderer writes its picture
        // beside the document) and its own file format to save.
        test::register_startup_objects_once();
    }
    // The text area of the log once a warning has shown it on screen; null when the
    // warning opened no log.
    static wxTextCtrl* shown_log_text()
    {
        wxFrame* frame = installed_program_log()->GetFrame();
        if (!frame) return nullptr;
        test::pump_until([frame] { return frame->IsShownOnScreen(); });
        test::pump_events(10);
        wxTextCtrl* text = nullptr;
        for (wxWindow* child : frame->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(child)) text = t;
        return text;
    }

    void SetUp() override
    {
        test::fail_on_wx_asserts();
        folder_ = test::make_temp_dir("pelarn-program-log");
        // As the program starts its log.
        keep_scroll_bars_shown();
        install_program_log();
    }
    void TearDown() override
    {
        remove_program_log();
        document::instance().init();
        fs::remove_all(folder_);
    }

    static std::string logged_text()
    {
        program_log* log = installed_program_log();
        if (!log || !log->GetFrame()) return std::string();
        for (wxWindow* child : log->GetFrame()->GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(child)) return text->GetValue().utf8_str().data();
        return std::string();
    }

    std::string folder_;
};

TEST_F(program_log_test, a_failed_save_reports_its_error_only_without_a_modal_box)
{
    test::modal_answers answers;
    document::instance().init();
    const std::string path = folder_ + "/missing/scene.pelarn";
    EXPECT_ANY_THROW(document::instance().save(path));
    // The toolkit's log would show its box at idle time.
    test::pump_events(10);
    EXPECT_TRUE(answers.messages.empty()) << answers.titles.front() << ": " << answers.messages.front();
    // The picture beside a document that was not written is no news of its own.
    EXPECT_EQ(logged_text().find("the rendered image could not be written"), std::string::npos) << logged_text();
    ASSERT_NE(installed_program_log()->GetFrame(), nullptr);
    EXPECT_FALSE(installed_program_log()->GetFrame()->IsShown());
}

TEST_F(program_log_test, a_save_whose_picture_fails_logs_its_warning_without_a_modal_box)
{
    test::modal_answers answers;
    document::instance().init();
    const std::string path = folder_ + "/scene.pelarn";
    fs::create_directory(path + ".exr");  // the picture's place is taken
    document::instance().save(path);
    test::pump_events(10);
    EXPECT_TRUE(answers.messages.empty()) << answers.titles.front() << ": " << answers.messages.front();
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_NE(logged_text().find("the rendered image could not be written"), std::string::npos) << logged_text();
    ASSERT_NE(installed_program_log()->GetFrame(), nullptr);
    EXPECT_TRUE(installed_program_log()->GetFrame()->IsShown());
}

TEST_F(program_log_test, every_warning_reaches_the_log_window)
{
    test::modal_answers answers;
    warn("first thing lost");
    warn("second thing lost");
    test::pump_events(5);
    EXPECT_TRUE(answers.messages.empty());
    const std::string text = logged_text();
    EXPECT_NE(text.find("first thing lost"), std::string::npos) << text;
    EXPECT_NE(text.find("second thing lost"), std::string::npos) << text;
}

// The toolkit's debugging notes are not the user's news: the log window shows the
// warning beside them, not them.
TEST_F(program_log_test, the_toolkits_debugging_notes_stay_out_of_the_log_window)
{
    test::modal_answers answers;
    wxLogDebug("window of the toolkit lost focus even though it didn't have it");
    warn("a thing lost");
    wxLog::FlushActive();
    test::pump_events(5);
    const std::string text = logged_text();
    EXPECT_NE(text.find("a thing lost"), std::string::npos) << text;
    EXPECT_EQ(text.find("lost focus"), std::string::npos) << text;
}

// The log opens where a user reads it: its text area holds lines of a useful length
// and a good number of them, and showing it makes the toolkit complain of nothing.
TEST_F(program_log_test, a_warning_opens_the_log_at_a_size_that_shows_its_lines)
{
    test::modal_answers answers;
    test::stderr_capture captured;
    warn("the second object has no faces and was left out");
    wxTextCtrl* text = shown_log_text();
    ASSERT_NE(text, nullptr);
    const wxSize shown = text->GetClientSize();
    EXPECT_GE(shown.x, 80 * text->GetCharWidth()) << shown.x;
    EXPECT_GE(shown.y, 12 * text->GetCharHeight()) << shown.y;
    const std::string printed = captured.text();
    for (const char* toolkit : {"Gtk-", "GLib-", "-CRITICAL", "-WARNING", "Negative content"})
        EXPECT_EQ(printed.find(toolkit), std::string::npos) << printed;
}

// A warning longer than the window is wide wraps: its last word lies inside the text
// area, on a lower line than its first.
TEST_F(program_log_test, a_long_warning_wraps_to_the_window_width)
{
    test::modal_answers answers;
    std::string sentence;
    while (sentence.size() < 3 * program_log::shown_columns) sentence += "the document still holds every object ";
    sentence += "end";
    warn(sentence);
    wxTextCtrl* text = shown_log_text();
    ASSERT_NE(text, nullptr);
    const wxString value = text->GetValue();
    const int first = value.Find("the document");
    ASSERT_NE(first, wxNOT_FOUND);
    const wxPoint start = text->PositionToCoords(first);
    // The sentence is plain ASCII: one position per character.
    const wxPoint end = text->PositionToCoords(first + static_cast<long>(sentence.size()) - 1);
    EXPECT_GT(end.y, start.y) << "not wrapped";
    EXPECT_LT(end.x, text->GetClientSize().x) << end.x;
}

// A log holding more lines than its window shows says so: its scroll bar stands
// beside the text, in a room of its own, not drawn over the text only while the
// pointer moves there.
TEST_F(program_log_test, a_log_longer_than_its_window_shows_its_scroll_bar)
{
    test::modal_answers answers;
    for (int line = 0; line < 3 * program_log::shown_lines; ++line) warn("line " + std::to_string(line));
    wxTextCtrl* text = shown_log_text();
    ASSERT_NE(text, nullptr);
    struct gtk_rectangle {
        int x;
        int y;
        int width;
        int height;
    };
    using widget_call = void* (*)(void*);
    using allocation_call = void (*)(void*, gtk_rectangle*);
    const auto scroll_bar_of = toolkit_symbol<widget_call>("gtk_scrolled_window_get_vscrollbar");
    const auto child_of = toolkit_symbol<widget_call>("gtk_bin_get_child");
    const auto visible = toolkit_symbol<int (*)(void*)>("gtk_widget_get_visible");
    const auto allocation_of = toolkit_symbol<allocation_call>("gtk_widget_get_allocation");
    ASSERT_TRUE(scroll_bar_of && child_of && visible && allocation_of);
    // The text's toolkit widget is the scrolled window around the text view.
    void* scroll_bar = scroll_bar_of(text->GetHandle());
    void* view = child_of(text->GetHandle());
    ASSERT_TRUE(scroll_bar && view);
    EXPECT_TRUE(visible(scroll_bar));
    gtk_rectangle bar{};
    gtk_rectangle shown{};
    allocation_of(scroll_bar, &bar);
    allocation_of(view, &shown);
    EXPECT_GT(bar.width, 0);
    EXPECT_LE(shown.x + shown.width, bar.x) << "the text runs under the scroll bar";
}

// The log is made before the language is set, as the program makes it: in Japanese
// its title and its menu speak Japanese once the language is set, the title from the
// program's catalog and the menu from the toolkit's.
TEST_F(program_log_test, the_log_is_named_in_the_language_set_after_it_was_made)
{
    wxFrame* frame = installed_program_log()->GetFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetMenuBar(), nullptr);
    {
        wxLocale locale;
        pelarn_config language("");
        ASSERT_EQ(apply_language(locale, language_japanese, language), language_japanese);
        installed_program_log()->name_in_language();
        EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8(u8"ログ"));
        wxMenu* menu = frame->GetMenuBar()->GetMenu(0);
        EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), wxString::FromUTF8(u8"ログ (&L)"));
        EXPECT_EQ(menu->GetLabel(wxID_CLEAR), wxString::FromUTF8(u8"消去 (&L)"));
        EXPECT_EQ(menu->GetLabel(wxID_CLOSE), wxString::FromUTF8(u8"閉じる (&C)"));
    }
    // Back in English, as the other tests run.
    installed_program_log()->name_in_language();
    EXPECT_EQ(frame->GetTitle(), "Log");
}

} // namespace
} // namespace pelarn
