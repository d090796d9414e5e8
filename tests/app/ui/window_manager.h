// The window manager a user has, where one is installed (without one, windows are
// shown at once and a test runs on the bare display): started on the test's
// display, ready when the constructor returns, ended with the object.
#pragma once
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/display.h>

#include "app/child_process.h"

namespace pelarn::test {

class window_manager {
public:
    explicit window_manager(const std::string& folder)
    {
        if (!installed()) return;
        pid_ = start_child({program}, {{"HOME", folder}}, {}, folder + "/window_manager.txt");
        const child_result ready = run_child(
            {"/usr/bin/python3", std::string(PELARN_SOURCE_DIR) + "/tests/app/ui/close_windows.py", "--window-manager"},
            {}, {}, folder + "/window_manager_ready.txt");
        EXPECT_EQ(ready.exit_code, 0) << ready.output;
    }
    ~window_manager()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        wait_child(pid_, 10000);
    }
    static bool installed() { return std::filesystem::exists(program); }

    // A test that starts a window manager in the test program's own process runs
    // apart: the toolkit keeps what it learns of a manager (the size of the frame it
    // puts around a window) for the rest of the process, so that a frame a later test
    // places at the screen's corner reports itself 1 x 20 pixels off; and a manager
    // started on a shared display frames the windows open there too.
    //
    // Runs the test now running, and only it, in a fresh test program on an X display
    // of its own, and reports its result here. True in the program that handed the
    // test on, whose body then ends; false in the program that runs the test, and
    // where no manager is installed.
    static bool ran_apart(const std::string& folder)
    {
        if (!installed() || std::getenv(apart_variable)) return false;
        const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();

        // The server picks a free display number itself and writes it to the pipe once
        // it takes connections: no race with the displays other test programs start.
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) {
            ADD_FAILURE() << "no pipe for the display number";
            return true;
        }
        const wxSize screen = wxDisplay(0u).GetGeometry().GetSize();
        const pid_t server = start_child({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipe_ends[1]), "-nolisten",
                                          "tcp", "-screen", "0", std::to_string(screen.x) + "x" +
                                                                      std::to_string(screen.y) + "x24"},
                                         {}, {}, folder + "/display_server.txt");
        ::close(pipe_ends[1]);
        std::string display;
        pollfd ready{pipe_ends[0], POLLIN, 0};
        char digits[16];
        ssize_t n = 0;
        while (display.find('\n') == std::string::npos && ::poll(&ready, 1, 30000) > 0 &&
               (n = ::read(pipe_ends[0], digits, sizeof digits)) > 0)
            display.append(digits, static_cast<std::size_t>(n));
        ::close(pipe_ends[0]);
        if (display.find('\n') == std::string::npos) {
            ::kill(server, SIGTERM);
            wait_child(server, 10000);
            ADD_FAILURE() << "the display server did not start: " << read_file(folder + "/display_server.txt");
            return true;
        }
        display.erase(display.find('\n'));

        run_test_alone(name, {{"DISPLAY", ":" + display}, {apart_variable, "1"}}, {"GTEST_OUTPUT"},
                       folder + "/apart.txt", 300000);
        ::kill(server, SIGTERM);
        wait_child(server, 10000);
        return true;
    }
    window_manager(const window_manager&) = delete;
    window_manager& operator=(const window_manager&) = delete;

private:
    static constexpr const char* program = "/usr/bin/openbox";
    static constexpr const char* apart_variable = "PELARN_TEST_RUN_APART";
    pid_t pid_ = -1;
};

} // namespace pelarn::test
