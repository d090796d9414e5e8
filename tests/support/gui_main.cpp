// Entry of the window test programs: a real wx application under Xvfb, the tests
// run from inside it once the toolkit is up.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "materials/image_handlers.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace {

class test_app : public wxApp {
public:
    bool OnInit() override
    {
        pelarn::ensure_image_handlers();
        // Logged messages go to standard error: the toolkit's own target would show
        // them in a message box at exit, which nobody closes under Xvfb.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        return true;
    }
    int OnRun() override { return result_ = RUN_ALL_TESTS(); }
    int result() const { return result_; }

private:
    int result_ = 1;
};

// The toolkit's own files, such as the list of recently used files that a file
// dialog writes, go to a folder of the test program's own, whatever HOME a test
// names. GLib reads the user's folders (HOME and the XDG ones) at their first use
// and keeps them for the rest of the process: that use would otherwise fall within
// whichever test ran first, and a test that points HOME at a folder of its own and
// deletes it would leave the toolkit writing into a folder gone, its warning landing
// in a later test's standard error. Read here first, before the toolkit starts, with
// the folders in this one; the environment is then as it was. The folder goes once
// the toolkit has ended.
class toolkit_home {
public:
    toolkit_home() : folder_(pelarn::test::make_temp_dir("pelarn-toolkit-home"))
    {
        const std::pair<const char*, const char*> folders[] = {{"HOME", ""},
                                                               {"XDG_CONFIG_HOME", "/.config"},
                                                               {"XDG_DATA_HOME", "/.local/share"},
                                                               {"XDG_STATE_HOME", "/.local/state"},
                                                               {"XDG_CACHE_HOME", "/.cache"}};
        std::vector<std::pair<const char*, std::optional<std::string>>> before;
        for (const auto& [name, below] : folders) {
            const char* value = std::getenv(name);
            before.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            std::filesystem::create_directories(folder_ + below);
            ::setenv(name, (folder_ + below).c_str(), 1);
        }
        using folder_call = const char* (*)();
        for (const char* call : {"g_get_home_dir", "g_get_user_config_dir", "g_get_user_data_dir",
                                 "g_get_user_state_dir", "g_get_user_cache_dir"})
            if (const auto read = pelarn::toolkit_symbol<folder_call>(call)) read();
        for (const auto& [name, value] : before) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    ~toolkit_home()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    toolkit_home(const toolkit_home&) = delete;
    toolkit_home& operator=(const toolkit_home&) = delete;

private:
    std::string folder_;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(test_app);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const toolkit_home home;
    xercesc::XMLPlatformUtils::Initialize();
    const int result = wxEntry(argc, argv);
    xercesc::XMLPlatformUtils::Terminate();
    return result;
}
