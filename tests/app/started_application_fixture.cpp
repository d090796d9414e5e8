/*
 * Starts the application once for the whole test program, in a temporary HOME. A static
 * initialiser registers a gtest environment; its set-up writes the configuration file and sets
 * HOME before start-up runs, and its tear-down deletes the folder.
 */
#include "app/started_application.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/intl.h>

#include "app/application_startup.h"
#include "core/document.h"
#include "support/test_helpers.h"

namespace pelarn::test {

namespace {

// The string is created on first use, so callers do not depend on the order in which static
// objects are initialised.
std::string& home()
{
    static std::string folder;
    return folder;
}

class started_application : public ::testing::Environment {
public:
    void SetUp() override
    {
        home() = make_temp_dir("pelarn-app-test");
        const std::string user_folder = home() + "/.pelarn";
        ::mkdir(user_folder.c_str(), 0777);
        std::ofstream(user_folder + "/config.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pelarn-config xmlns=\"urn:pelarn:config\">\n"
            << "  <int name=\"history_size\">" << configured_history_size << "</int>\n</pelarn-config>\n";
        ::setenv("HOME", home().c_str(), 1);
        start_up(locale_, startup_options());
        document::instance().init();
    }

    void TearDown() override { std::filesystem::remove_all(home()); }

private:
    // Kept as a member so that the locale lasts as long as the environment, not just until SetUp
    // returns.
    wxLocale locale_;
};

// gtest takes ownership of the environment, so nothing here deletes it.
const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new started_application);
    return true;
}();

} // namespace

const std::string& test_home()
{
    return home();
}

} // namespace pelarn::test
