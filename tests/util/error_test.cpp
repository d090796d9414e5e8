#include "util/error.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace pelarn {
namespace {

struct file_name_case {
    const char* path;
    const char* expected;
};

// Readable, stable case names in test listings.
void PrintTo(const file_name_case& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class source_file_name_test : public ::testing::TestWithParam<file_name_case> {};

TEST_P(source_file_name_test, takes_the_text_after_the_last_separator)
{
    EXPECT_EQ(source_file_name(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(paths, source_file_name_test, ::testing::Values(
    file_name_case{"/src/core/group_memento", "group_memento"},
    file_name_case{".\\core\\history", "history"},
    file_name_case{"a/b\\c", "b\\c"},          // a "\" after the last "/" is kept
    file_name_case{"history.cpp", "history.cpp"},
    file_name_case{"", ""},
    file_name_case{"dir/", ""}));

TEST(error_text, joins_file_line_and_message)
{
    EXPECT_EQ(error_text("/x/y/history.cpp", 42, "not grouping"), "history.cpp:42: not grouping");
}

TEST(error_text, throw_macro_uses_this_file_and_line)
{
    try {
        PELARN_THROW(std::logic_error, "not suspended");
        FAIL();
    } catch (const std::logic_error& e) {
        const std::string expected = "error_test.cpp:" + std::to_string(__LINE__ - 3) + ": not suspended";
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

} // namespace
} // namespace pelarn
