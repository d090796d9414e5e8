// The memory budget under a control group's memory limit: the limit of a folder of the
// test's own stands in for the process's group.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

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
        set_control_group_folder("");
        fs::remove_all(folder_);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(folder_ + "/" + name) << text; }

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
        EXPECT_EQ(control_group_memory_left(folder_), c.left);
    }
}

TEST_F(memory_budget_limit_test, the_smaller_of_the_system_and_the_group_limit_is_the_budget)
{
    // 64 MiB left in the group: far less than any machine the tests run on has free.
    write("memory.max", std::to_string(320 * budget_mib));
    write("memory.current", std::to_string(256 * budget_mib));
    set_control_group_folder(folder_);
    EXPECT_EQ(available_memory(), 64 * budget_mib);
    EXPECT_THROW(require_memory(100 * budget_mib, "the picture"), std::runtime_error);
    EXPECT_NO_THROW(require_memory(32 * budget_mib, "the picture"));
    // Without the group's limit the system's figure holds again.
    set_control_group_folder("");
    EXPECT_GT(available_memory(), 64 * budget_mib);
}

} // namespace
} // namespace pelarn::test
