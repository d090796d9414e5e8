#include "util/error.h"
#include "util/error_context.h"

#include <new>
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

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
struct user_text_case {
    const char* raw;
    const char* shown;
};

class text_for_user_test : public ::testing::TestWithParam<user_text_case> {};

TEST_P(text_for_user_test, leaves_out_every_source_location)
{
    EXPECT_EQ(text_for_user(std::string(GetParam().raw)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(texts, text_for_user_test, ::testing::Values(
    user_text_case{"document.cpp:420: invalid recent file count", "invalid recent file count"},
    user_text_case{"pelarn_file_handler.cpp:159: joint.cpp:171: same joint", "same joint"},
    user_text_case{"cannot open \"a.pelarn\": pelarn_file_handler.cpp:12: broken", "cannot open \"a.pelarn\": broken"},
    user_text_case{"error during OpenEXR writing: atomic_file_writer.cpp:97: cannot write file \"x\": No space",
                   "error during OpenEXR writing: cannot write file \"x\": No space"},
    user_text_case{"line 3: a.cpp is not a location here", "line 3: a.cpp is not a location here"},
    user_text_case{"std::bad_alloc", "not enough memory"},
    user_text_case{"", "unknown error"}));

TEST(text_for_user, a_failed_allocation_says_so_in_words)
{
    EXPECT_EQ(text_for_user(std::bad_alloc()), "not enough memory");
    EXPECT_EQ(text_for_user(std::runtime_error(PELARN_ERROR_TEXT("broken file"))), "broken file");
}

// A failure met while reading one part of a file says the reason, then the object
// and the file, each once and without source locations.
TEST(failure_in, names_what_the_reason_does_not_name_already)
{
    const std::string mesh = "polygon_mesh \"hand\" (id7)";
    const std::runtime_error same_joint(PELARN_ERROR_TEXT("same joint"));
    EXPECT_EQ(failure_in(same_joint, mesh, "/a/b.pelarn"),
              "same joint in polygon_mesh \"hand\" (id7) of \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(same_joint, "", "/a/b.pelarn"), "same joint in \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(same_joint, mesh, ""), "same joint in polygon_mesh \"hand\" (id7)");
    const std::runtime_error budget(PELARN_ERROR_TEXT("the skin table of " + mesh + " needs 900 MB of memory"));
    EXPECT_EQ(failure_in(budget, mesh, "/a/b.pelarn"),
              "the skin table of polygon_mesh \"hand\" (id7) needs 900 MB of memory in \"/a/b.pelarn\"");
    const std::runtime_error named_file(PELARN_ERROR_TEXT("cannot read \"/a/b.pelarn\""));
    EXPECT_EQ(failure_in(named_file, "", "/a/b.pelarn"), "cannot read \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(std::bad_alloc(), mesh, "/a/b.pelarn"),
              "not enough memory to read polygon_mesh \"hand\" (id7) of \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(std::bad_alloc(), "", "/a/b.pelarn"), "not enough memory to read \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(std::bad_alloc(), "", ""), "not enough memory");
}

} // namespace pelarn
