// The window manager a user has, where one is installed (without one, windows are
// shown at once and a test runs on the bare display): started on the test's
// display, ready when the constructor returns, ended with the object.
#pragma once
#include <signal.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
    window_manager(const window_manager&) = delete;
    window_manager& operator=(const window_manager&) = delete;

private:
    static constexpr const char* program = "/usr/bin/openbox";
    pid_t pid_ = -1;
};

} // namespace pelarn::test
