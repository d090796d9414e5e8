// The toolkit's own files stay out of the folders tests name as HOME: a test that
// points HOME at a folder of its own and deletes it leaves the toolkit nothing to
// write there later, so no warning of it lands in another test's standard error,
// whichever tests ran before.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/gui_test_helpers.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn::test {
namespace {

// The file dialogs add what they open or save to the toolkit's list of recently used
// files, which the toolkit writes a moment later; added here directly, as a file
// dialog adds it, while HOME names a folder that is deleted before the write.
TEST(toolkit_user_folders_test, the_list_of_recent_files_is_not_written_into_a_home_a_test_deleted)
{
    using manager_call = void* (*)();
    using add_call = int (*)(void*, const char*);
    using connect_call = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    using disconnect_call = void (*)(void*, unsigned long);
    using changed_call = void (*)(void*, void*);
    static const auto recent_files = toolkit_symbol<manager_call>("gtk_recent_manager_get_default");
    static const auto add = toolkit_symbol<add_call>("gtk_recent_manager_add_item");
    static const auto connect = toolkit_symbol<connect_call>("g_signal_connect_data");
    static const auto disconnect = toolkit_symbol<disconnect_call>("g_signal_handler_disconnect");
    ASSERT_TRUE(recent_files && add && connect && disconnect);

    const std::string files = make_temp_dir("pelarn-recent-file");
    const std::string opened = files + "/scene.pelarn";
    std::ofstream(opened) << "x";
    const char* old = std::getenv("HOME");
    const std::string old_home = old ? old : "";
    const std::string home = make_temp_dir("pelarn-deleted-home");

    stderr_capture captured;
    ::setenv("HOME", home.c_str(), 1);
    void* manager = recent_files();
    // The toolkit writes the list before it tells of the change.
    bool written = false;
    const changed_call note = [](void*, void* flag) { *static_cast<bool*>(flag) = true; };
    const unsigned long handler =
        connect(manager, "changed", reinterpret_cast<void*>(note), &written, nullptr, 0);
    EXPECT_TRUE(add(manager, ("file://" + opened).c_str()));
    std::filesystem::remove_all(home);
    ::setenv("HOME", old_home.c_str(), 1);
    EXPECT_TRUE(pump_until([&written] { return written; }, 10000)) << "the toolkit did not write its list";
    disconnect(manager, handler);
    const std::string complaints = captured.text();
    EXPECT_EQ(complaints.find("recently-used"), std::string::npos) << complaints;
    EXPECT_FALSE(std::filesystem::exists(home));
    std::filesystem::remove_all(files);
}

} // namespace
} // namespace pelarn::test
