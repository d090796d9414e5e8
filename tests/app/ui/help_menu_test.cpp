// Help > Help index: the browser is asked for the help document's first page, and
// when the page is missing or no browser starts, a message names the file.
#include "app/ui/help_document.h"
#include <map>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>

#include "app/application_startup.h"
#include "app/ui/dock_windows.h"
#include "app/ui/main_window.h"
#include "app/ui/modal_answers.h"
#include "app/ui/startup_registration.h"
#include "app/ui/pelarn_app.h"
#include "core/app_directories.h"
#include "core/document.h"
#include "core/history.h"
#include "core/pelarn_config.h"
#include "app/child_process.h"
#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "util/string_functions.h"

namespace pelarn {
namespace {

namespace fs = std::filesystem;

// The expected URL comes from the toolkit's own conversion, so the comparison holds however the
// folder's characters are escaped.
std::string file_url(const std::string& path)
{
    return to_std_string(wxFileSystem::FileNameToURL(wxFileName(to_wx_string(path))));
}

// Swaps the browser for a recorder: opened_ gets each URL asked for, and browser_starts_ decides
// whether the launch counts as a success. Messages shown to the user are read from answers_.
class help_menu_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::fail_on_wx_asserts();
        folder_ = test::make_temp_dir("pelarn-help-menu");
        // The flag is read at each launch, so a test can clear it after this point. The lambda
        // keeps a pointer to the fixture, which is why TearDown has to take it out again.
        set_browser_launcher([this](const std::string& url) {
            opened_.push_back(url);
            return browser_starts_;
        });
    }

    void TearDown() override
    {
        set_browser_launcher(nullptr);
        set_resource_directory("");
        // Destroy only queues a top-level window for deletion; the events pumped next let that
        // happen before another test begins. The pointer is null when a test never called
        // parent().
        if (frame_) frame_->Destroy();
        test::pump_events();
        fs::remove_all(folder_);
    }

    // A program whose data folder is a temporary one: its help folder is "doc" there.
    std::string use_data_folder_with_help(bool with_index)
    {
        fs::create_directories(folder_ + "/resources");
        fs::create_directories(folder_ + "/doc");
        // The temporary stream closes at the end of the statement, so the page is complete on disk
        // before it is looked for. Without it the doc folder exists but is empty.
        if (with_index) std::ofstream(folder_ + "/doc/index.html") << "<!DOCTYPE html>\n";
        set_resource_directory(folder_ + "/resources");
        // The weak form also resolves a path whose last part does not exist, as when with_index is
        // false.
        return fs::weakly_canonical(folder_ + "/doc/index.html").string();
    }

    wxFrame* parent()
    {
        // Made on first use and never shown; later calls in the same test get the same frame.
        if (!frame_) frame_ = new wxFrame(nullptr, wxID_ANY, wxT("help"));
        return frame_;
    }

    std::string folder_;
    std::vector<std::string> opened_;
    bool browser_starts_ = true;
    wxFrame* frame_ = nullptr;
    test::modal_answers answers_;
};

TEST_F(help_menu_test, the_help_index_item_opens_index_html_of_the_help_folder)
{
    test::register_startup_objects_once();
    const char* old_home = std::getenv("HOME");
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    const std::string home = old_home ? old_home : "";
    fs::create_directories(folder_ + "/home/.pelarn");
    ::setenv("HOME", (folder_ + "/home").c_str(), 1);
    // Configuration and document are shared by the whole process, so both start afresh under the
    // temporary home and are reset again at the end.
    pelarn_config::instance().clear();
    document::instance().init();
    main_window* window = create_main_window();
    test::pump_events();

    wxCommandEvent help(wxEVT_MENU, main_window::id_help);
    // The event is handled before this call returns, so the recorded URL can be checked without
    // pumping events.
    window->ProcessWindowEvent(help);

    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], file_url(help_directory() + "index.html"));
    EXPECT_EQ(help_document_path(), help_directory() + "index.html");
    EXPECT_TRUE(fs::is_regular_file(help_document_path())) << help_document_path();
    EXPECT_TRUE(answers_.messages.empty());

    document::instance().set_modified(false);
    // A forced close cannot be vetoed. The window goes before HOME and the document are put back.
    window->Close(true);
    test::pump_events();
    ::setenv("HOME", home.c_str(), 1);
    document::instance().init();
    pelarn_config::instance().clear();
}

TEST_F(help_menu_test, the_help_folder_is_doc_in_the_data_folder_and_the_browser_gets_its_file_url)
{
    const std::string index = use_data_folder_with_help(true);
    // Both sides are made canonical, so a link or a ".." in the reported path does not matter.
    EXPECT_EQ(fs::weakly_canonical(help_document_path()).string(), index);

    EXPECT_TRUE(open_help_document(parent()));
    ASSERT_EQ(opened_.size(), 1u);
    // Searching backwards from position 0 can match only at the start, giving 0 for a file URL and
    // npos for anything else.
    EXPECT_EQ(opened_[0].rfind("file://", 0), 0u) << opened_[0];
    EXPECT_NE(opened_[0].find("/doc/index.html"), std::string::npos) << opened_[0];
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(help_menu_test, without_a_browser_a_message_names_the_file)
{
    use_data_folder_with_help(true);
    browser_starts_ = false;
    EXPECT_FALSE(open_help_document(parent()));
    // The recorder notes the URL before it reports failure, so one entry means the browser was
    // tried exactly once.
    EXPECT_EQ(opened_.size(), 1u);
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_NE(answers_.messages[0].find(help_document_path()), std::string::npos) << answers_.messages[0];
}

TEST_F(help_menu_test, a_missing_document_is_reported_with_its_path_and_no_browser_starts)
{
    use_data_folder_with_help(false);
    EXPECT_FALSE(open_help_document(parent()));
    // Unlike the failed launch above, nothing is recorded: the page is found missing before the
    // launcher is asked.
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_NE(answers_.messages[0].find(help_document_path()), std::string::npos) << answers_.messages[0];
}

// The system's launcher, with a stand-in browser: the freedesktop opener found first
// on PATH, and no desktop-wide handlers to find before it. The toolkit's library reads
// the desktop folders once per process and keeps them, also for telling a picture's
// type by its content: changed here, they would leave every later test's icons
// unreadable. So the launch runs in a process of its own, this program with the test
// below alone, started with the stand-in's environment.
const char* const launcher_record_variable = "PELARN_TEST_LAUNCHER_RECORD";

TEST_F(help_menu_test, the_system_launcher_in_a_process_of_its_own)
{
    const char* record_setting = std::getenv(launcher_record_variable);
    // In an ordinary run the variable is unset and the test skips; the next test sets it for the
    // child process.
    if (!record_setting) GTEST_SKIP() << "started by the_system_launcher_hands_the_file_to_the_browser_command";
    const std::string record = record_setting;
    use_data_folder_with_help(true);
    // Removes the recorder SetUp installed, so the call below reaches the system's launcher.
    set_browser_launcher(nullptr);
    const bool started = open_help_document(parent());
    test::pump_until([&record] { return fs::exists(record); }, 5000);
    EXPECT_TRUE(started);
    ASSERT_TRUE(fs::exists(record));
    const std::string argument = test::read_file(record);
    EXPECT_NE(argument.find("doc/index.html"), std::string::npos) << argument;
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(help_menu_test, the_system_launcher_hands_the_file_to_the_browser_command)
{
    const std::string bin = folder_ + "/bin";
    const std::string record = folder_ + "/opened.txt";
    fs::create_directories(bin);
    fs::create_directories(folder_ + "/xdg");
    {
        std::ofstream script(bin + "/xdg-open");
        // Writes its arguments under a temporary name and then renames the file, so whoever waits
        // for the record sees either no file or a complete one.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".tmp' && mv '" << record << ".tmp' '"
               << record << "'\n";
    }
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    const char* path = std::getenv("PATH");
    std::map<std::string, std::string> set = {{"PATH", bin + ":" + (path ? path : "")},
                                              {launcher_record_variable, record}};
    for (const char* name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        set[name] = folder_ + "/xdg";
    test::run_test_alone("help_menu_test.the_system_launcher_in_a_process_of_its_own", set, {"BROWSER"},
                         folder_ + "/child.out");
    // The record lies in this test's folder, not in the one the child makes and removes for
    // itself, so it is still there once the child has ended. A child that merely skipped would
    // leave none.
    EXPECT_TRUE(fs::exists(record));
}

} // namespace
} // namespace pelarn
