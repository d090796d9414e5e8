/*
 * Checks the place and permissions of the directory made under HOME, working in a temporary home
 * so that the real one is not touched.
 */
#include "core/app_directories.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelarn {
namespace {

// Points HOME at a fresh folder for one test and puts the old value back.
class home_folder_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("HOME");
        had_home_ = old != nullptr;
        if (old) old_home_ = old;
        char pattern[] = "/tmp/pelarn_home_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override
    {
        if (had_home_)
            setenv("HOME", old_home_.c_str(), 1);
        else
            unsetenv("HOME");
        // rmdir removes only empty folders, so the inner one has to go first.
        rmdir((home_ + "/.pelarn").c_str());
        rmdir(home_.c_str());
    }

    std::string home_;
    std::string old_home_;
    bool had_home_ = false;
};

TEST_F(home_folder_test, the_user_directory_is_made_for_the_user_alone)
{
    // With an empty mask the mode bits come from the tested function alone; a process mask of 077
    // would turn even a request for 0777 into 0700.
    const mode_t old_mask = umask(0);
    create_user_directory();
    umask(old_mask);
    struct stat info {};
    ASSERT_EQ(stat((home_ + "/.pelarn").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace
} // namespace pelarn
