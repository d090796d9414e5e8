// The memory budget under the memory limits of control groups: a tree of folders of the
// test's own stands in for the system's, and a text of its own for the process's
// /proc/self/cgroup.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/memory_budget.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t budget_mib = std::uint64_t(1) << 20;

class memory_budget_limit_test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = make_temp_dir("pelarn_cgroup_"); }
    void TearDown() override
    {
        set_control_group_source("", "");
        fs::remove_all(folder_);
    }
    void write(const std::string& name, const std::string& text)
    {
        const fs::path path = folder_ + "/" + name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::string folder_;
};

TEST_F(memory_budget_limit_test, a_control_group_limit_leaves_what_the_group_has_not_used)
{
    struct limit_case {
        const char* max;      // null: no such file
        const char* current;  // null: no such file
        std::uint64_t left;
    };
    const std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    const limit_case cases[] = {
        {"1073741824\n", "268435456\n", 768 * budget_mib},
        {"1073741824\n", "2147483648\n", 0},
        {"max\n", "268435456\n", none},
        {nullptr, nullptr, none},
        {"1073741824\n", nullptr, none},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(std::string(c.max ? c.max : "(none)") + " " + (c.current ? c.current : "(none)"));
        fs::remove(folder_ + "/memory.max");
        fs::remove(folder_ + "/memory.current");
        if (c.max) write("memory.max", c.max);
        if (c.current) write("memory.current", c.current);
        EXPECT_EQ(control_group_memory_left(folder_, "0::/\n"), c.left);
    }
}

TEST_F(memory_budget_limit_test, the_smaller_of_the_system_and_the_group_limit_is_the_budget)
{
    // 64 MiB left in the group: far less than any machine the tests run on has free.
    write("memory.max", std::to_string(320 * budget_mib));
    write("memory.current", std::to_string(256 * budget_mib));
    set_control_group_source(folder_, "0::/\n");
    EXPECT_EQ(available_memory(), 64 * budget_mib);
    EXPECT_THROW(require_memory(100 * budget_mib, "the picture"), std::runtime_error);
    EXPECT_NO_THROW(require_memory(32 * budget_mib, "the picture"));
    // Without the group's limit the system's figure holds again.
    set_control_group_source("", "");
    EXPECT_GT(available_memory(), 64 * budget_mib);
}

// The process's own group is found from its /proc/self/cgroup in either kind of
// hierarchy, the limits of the groups above it hold too, and what the groups hold as
// file cache (which the system drops to make room) is not counted as used.
TEST_F(memory_budget_limit_test, the_limits_of_the_process_group_and_those_above_it_hold_less_the_file_cache)
{
    struct group_file {
        const char* name;
        std::uint64_t mib;  // written in bytes
    };
    struct tree_case {
        const char* what;
        const char* self;
        std::vector<group_file> files;
        std::vector<std::pair<const char*, const char*>> stats;  // memory.stat texts
        std::uint64_t left_mib;                                  // 0: no limit
    };
    const tree_case cases[] = {
        {"a unit started with a limit on a desktop (cgroup v2)",
         "0::/user.slice/user-1000.slice/app.slice/run-u7.service\n",
         {{"memory.current", 4096}, {"user.slice/memory.current", 3000},
          {"user.slice/user-1000.slice/app.slice/run-u7.service/memory.max", 512},
          {"user.slice/user-1000.slice/app.slice/run-u7.service/memory.current", 128}},
         {},
         384},
        {"a tighter limit on the user's slice above it",
         "0::/user.slice/user-1000.slice/app.slice/run-u7.service\n",
         {{"user.slice/user-1000.slice/memory.max", 256}, {"user.slice/user-1000.slice/memory.current", 200},
          {"user.slice/user-1000.slice/app.slice/run-u7.service/memory.max", 512},
          {"user.slice/user-1000.slice/app.slice/run-u7.service/memory.current", 128}},
         {},
         56},
        {"cgroup v1's memory controller, less the subtree's file cache",
         "9:name=systemd:/\n4:memory:/batch/job7\n3:cpuset:/\n0::/\n",
         {{"memory/memory.limit_in_bytes", 8192}, {"memory/memory.usage_in_bytes", 6000},
          {"memory/batch/job7/memory.limit_in_bytes", 1024}, {"memory/batch/job7/memory.usage_in_bytes", 768}},
         {{"memory/batch/job7/memory.stat", "cache 300\nactive_file 1\ntotal_active_file 134217728\n"
                                            "total_inactive_file 134217728\ntotal_rss 400\n"}},
         512},
        // The hybrid layout of systemd: cgroup v1 controllers with the unified
        // hierarchy mounted beside them at root/unified; either may hold the limit.
        {"a mixed layout whose limit is on the v1 memory controller",
         "12:memory:/user.slice/user-1000.slice/session-3.scope\n1:name=systemd:/user.slice/user-1000.slice/session-3.scope\n"
         "0::/user.slice/user-1000.slice/session-3.scope\n",
         {{"memory/user.slice/user-1000.slice/session-3.scope/memory.limit_in_bytes", 1024},
          {"memory/user.slice/user-1000.slice/session-3.scope/memory.usage_in_bytes", 256},
          {"unified/user.slice/user-1000.slice/session-3.scope/memory.current", 200}},
         {},
         768},
        {"a mixed layout whose limit is on the unified hierarchy beside it",
         "12:memory:/user.slice/user-1000.slice/session-3.scope\n1:name=systemd:/user.slice/user-1000.slice/session-3.scope\n"
         "0::/user.slice/user-1000.slice/session-3.scope\n",
         // v1 shows no limit as the largest multiple of a page below 2^63.
         {{"memory/user.slice/user-1000.slice/session-3.scope/memory.limit_in_bytes", 8796093022207},
          {"memory/user.slice/user-1000.slice/session-3.scope/memory.usage_in_bytes", 256},
          {"unified/user.slice/user-1000.slice/memory.max", 512},
          {"unified/user.slice/user-1000.slice/memory.current", 384}},
         {},
         128},
        {"a container whose warm file cache fills its limit (cgroup v2)",
         "0::/\n",
         {{"memory.max", 1024}, {"memory.current", 1008}},
         {{"memory.stat", "anon 300000000\nfile 734003200\nactive_file 314572800\ninactive_file 419430400\n"
                          "shmem 0\n"}},
         716},
        {"a container that shows its own group as the root",
         "0::/system.slice/docker-1f2e.scope\n",
         {{"memory.max", 2048}, {"memory.current", 1024}},
         {},
         1024},
        {"no limit anywhere", "0::/user.slice/user-1000.slice/session-2.scope\n",
         {{"user.slice/user-1000.slice/session-2.scope/memory.current", 64}},
         {{"user.slice/user-1000.slice/session-2.scope/memory.max", "max\n"}},
         0},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const group_file& f : c.files) write(f.name, std::to_string(f.mib * budget_mib) + "\n");
        for (const auto& [name, text] : c.stats) write(name, text);
        const std::uint64_t left = control_group_memory_left(folder_, c.self);
        if (c.left_mib == 0)
            EXPECT_EQ(left, std::numeric_limits<std::uint64_t>::max());
        else
            EXPECT_EQ(left, c.left_mib * budget_mib);
    }
}

} // namespace
} // namespace pelarn::test
