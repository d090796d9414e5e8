/*
 * Checks how error texts are built and then shortened for people to read. One group covers the
 * making of a text: the file name is taken from a path, joined with a line and a message, and
 * thrown through a macro. The other group covers the showing of it, where source locations are
 * dropped, the object and file are named, and long or unprintable text is cut or escaped. The
 * table-driven tests pair a struct of input and expected text with a parameterized fixture, so a
 * new case is one more row.
 */
#include "util/error.h"
#include "util/error_context.h"

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>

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
    // The expected side is a plain char pointer, so this compares contents only as long as
    // source_file_name returns a string type; two char pointers would be compared by address.
    EXPECT_EQ(source_file_name(GetParam().path), GetParam().expected);
}

// A backslash separates only in a path without a forward slash: ".\core\history" gives "history",
// while "a/b\c" is split at the slash alone. An empty path and a path that ends in a separator
// both give an empty name.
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
        // The expected text finds this line by subtracting three from its own __LINE__, so the
        // throw must stay exactly three lines above it. Even a comment put between the two makes
        // the expected number wrong.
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
    // text_for_user takes a plain text as well as an exception; these cases go in as text.
    EXPECT_EQ(text_for_user(std::string(GetParam().raw)), GetParam().shown);
}

// A location is dropped at the start, in the middle, and twice in a row, along with the space
// after it. "a.cpp is" stays because no colon and number follow the name. Two inputs are replaced
// outright: the text "std::bad_alloc" and the empty text, so the user gets words in both cases.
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
    // The standard leaves the what() text of bad_alloc to the library, so the user is given fixed
    // words instead.
    EXPECT_EQ(text_for_user(std::bad_alloc()), "not enough memory");
    EXPECT_EQ(text_for_user(std::runtime_error(PELARN_ERROR_TEXT("broken file"))), "broken file");
}

// A failure met while reading one part of a file says the reason, then the object
// and the file, each once and without source locations.
TEST(failure_in, names_what_the_reason_does_not_name_already)
{
    const std::string mesh = "polygon_mesh \"hand\" (id7)";
    const std::runtime_error same_joint(PELARN_ERROR_TEXT("same joint"));
    // With the reason, an object and a file given, the parts are joined as reason, "in" object,
    // "of" quoted file. An empty object or file drops its part, and a file without an object takes
    // "in" instead of "of".
    EXPECT_EQ(failure_in(same_joint, mesh, "/a/b.pelarn"),
              "same joint in polygon_mesh \"hand\" (id7) of \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(same_joint, "", "/a/b.pelarn"), "same joint in \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(same_joint, mesh, ""), "same joint in polygon_mesh \"hand\" (id7)");
    // This reason already contains the object's name, so only the file is added; naming the mesh
    // again would repeat it.
    const std::runtime_error budget(PELARN_ERROR_TEXT("the skin table of " + mesh + " needs 900 MB of memory"));
    EXPECT_EQ(failure_in(budget, mesh, "/a/b.pelarn"),
              "the skin table of polygon_mesh \"hand\" (id7) needs 900 MB of memory in \"/a/b.pelarn\"");
    const std::runtime_error named_file(PELARN_ERROR_TEXT("cannot read \"/a/b.pelarn\""));
    EXPECT_EQ(failure_in(named_file, "", "/a/b.pelarn"), "cannot read \"/a/b.pelarn\"");
    // A failed allocation has no reason that reads well before "in", so the join becomes "to
    // read". With neither object nor file, the bare words remain.
    EXPECT_EQ(failure_in(std::bad_alloc(), mesh, "/a/b.pelarn"),
              "not enough memory to read polygon_mesh \"hand\" (id7) of \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(std::bad_alloc(), "", "/a/b.pelarn"), "not enough memory to read \"/a/b.pelarn\"");
    EXPECT_EQ(failure_in(std::bad_alloc(), "", ""), "not enough memory");
}

// A location is given once, by the code that raised the error: code that passes an
// error on through the macro adds none of its own.
TEST(error_text, a_message_that_names_its_location_keeps_it_alone)
{
    // The message starts with a source location, so the path and line passed here are ignored and
    // the message comes back unchanged.
    EXPECT_EQ(error_text("/x/pelarn_file_handler.cpp", 234, "pelarn_file_handler.cpp:88: broken mesh"),
              "pelarn_file_handler.cpp:88: broken mesh");
    EXPECT_EQ(error_text("/x/a.cpp", 7, "line 3: a.cpp is not a location here"),
              "a.cpp:7: line 3: a.cpp is not a location here");
    // The form "name:number:" is not enough to count as a location. The name must also look like a
    // source file, so "b.txt:3:" is treated as ordinary message text and gets the prefix.
    EXPECT_EQ(error_text("/x/a.cpp", 7, "b.txt:3: not a source file"), "a.cpp:7: b.txt:3: not a source file");
}

struct excerpt_case {
    const char* label;
    // A std::string rather than a char pointer, because one case holds a zero byte and must carry
    // its length.
    std::string text;
    excerpt_bytes bytes;
    std::string shown;
};

// Without this GoogleTest would print the raw bytes of the struct, pointers included, which can
// differ from run to run.
void PrintTo(const excerpt_case& c, std::ostream* os) { *os << c.label; }

// Repeats a part of several bytes, which the std::string fill constructor cannot do since it
// repeats a single char. Zero times gives an empty text.
std::string repeated(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

class text_excerpt_test : public ::testing::TestWithParam<excerpt_case> {};

TEST_P(text_excerpt_test, shows_the_start_of_the_text_in_one_short_line)
{
    EXPECT_EQ(text_excerpt(GetParam().text, GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(texts, text_excerpt_test, ::testing::Values(
    excerpt_case{"short", "Mesh 1", excerpt_bytes::utf8, "Mesh 1"},
    excerpt_case{"forty_characters", std::string(40, 'n'), excerpt_bytes::utf8, std::string(40, 'n')},
    excerpt_case{"forty_one", std::string(41, 'n'), excerpt_bytes::utf8, std::string(40, 'n') + "..."},
    excerpt_case{"megabyte", "head" + std::string(1 << 20, 'n'), excerpt_bytes::utf8,
                 "head" + std::string(36, 'n') + "..."},
    excerpt_case{"utf8_counted_by_character", repeated("\xC3\xA9", 41), excerpt_bytes::utf8,
                 repeated("\xC3\xA9", 40) + "..."},
    excerpt_case{"astral_kept", "\xF0\x9F\x99\x82 \xE3\x83\xA1", excerpt_bytes::utf8, "\xF0\x9F\x99\x82 \xE3\x83\xA1"},
    excerpt_case{"controls", std::string("a\tb\nc\x7f" "d\0", 8), excerpt_bytes::utf8, "a\\tb\\x0ac\\x7fd\\x00"},
    excerpt_case{"latin1", "caf\xE9!", excerpt_bytes::utf8, "caf\\xe9!"},
    excerpt_case{"overlong", "\xC0\xAF", excerpt_bytes::utf8, "\\xc0\\xaf"},
    excerpt_case{"surrogate", "\xED\xA0\x80", excerpt_bytes::utf8, "\\xed\\xa0\\x80"},
    excerpt_case{"beyond_unicode", "\xF4\x90\x80\x80", excerpt_bytes::utf8, "\\xf4\\x90\\x80\\x80"},
    excerpt_case{"noncharacter", "r\xEF\xBF\xBEom", excerpt_bytes::utf8, "r\\xef\\xbf\\xbeom"},
    excerpt_case{"cut_sequence", "ab\xE3\x83", excerpt_bytes::utf8, "ab\\xe3\\x83"},
    excerpt_case{"escapes_counted_as_characters", std::string(45, '\x01'), excerpt_bytes::utf8,
                 repeated("\\x01", 40) + "..."},
    excerpt_case{"ascii_line", "PK\x03\x04 zipped\xC3\xA9", excerpt_bytes::ascii, "PK\\x03\\x04 zipped??"},
    excerpt_case{"ascii_cut_by_byte", std::string(41, '\xE9'), excerpt_bytes::ascii, std::string(40, '?') + "..."}));

// A file name is shown whole while it can name a file; past the system's limit it is
// a text like any other.
TEST(path_excerpt, quotes_a_path_whole_up_to_the_longest_a_path_can_be)
{
    // The slash and the filler add up to exactly longest_path_bytes, the last length shown whole.
    // One byte more falls back to the 40-character excerpt, here the slash and 39 letters.
    const std::string longest = "/" + std::string(longest_path_bytes - 1, 'p');
    EXPECT_EQ(path_excerpt(longest), longest);
    EXPECT_EQ(path_excerpt("/caf\xE9/a b.png"), "/caf\xE9/a b.png");
    EXPECT_EQ(path_excerpt(longest + "p"), "/" + std::string(39, 'p') + "...");
}

// Whatever a message quotes, the text the boxes and the command line show is cut to a
// few screens, at a character, its start kept.
TEST(text_for_user, a_text_of_megabytes_is_cut_at_a_character)
{
    const std::string text = "cannot read \"" + repeated("\xE3\x83\xA1", 1 << 14) + "\"";
    const std::string shown = text_for_user(std::runtime_error(PELARN_ERROR_TEXT(text)));
    // The "..." comes on top of the limit, hence the 3 extra bytes.
    ASSERT_LE(shown.size(), longest_text_for_user + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    // The repeated character takes three bytes, so what is kept after the ASCII opening must be a
    // multiple of three; a remainder would mean a character was split.
    EXPECT_EQ((kept.size() - std::string("cannot read \"").size()) % 3, 0u);
    // A text of exactly the limit is returned unchanged, without "...".
    EXPECT_EQ(text_for_user(std::string(longest_text_for_user, 'x')), std::string(longest_text_for_user, 'x'));
}

// The cut of a long text falls inside a character of two, three or four bytes, or
// right before one: the text is cut before the character, never inside it, and
// only by as much. `lead` ASCII bytes come first, then the character repeated.
struct user_text_cut_case {
    // Becomes part of the test's name through the lambda given at the instantiation, so it must be
    // unique and hold only letters, digits and underscores.
    const char* label;
    std::size_t lead;
    std::string character;
    // How many whole characters the shown text keeps.
    std::size_t characters_kept;
};

void PrintTo(const user_text_cut_case& c, std::ostream* os) { *os << c.label; }

class text_for_user_cut_test : public ::testing::TestWithParam<user_text_cut_case> {};

TEST_P(text_for_user_cut_test, backs_up_to_the_start_of_the_character_it_would_cut)
{
    const user_text_cut_case& c = GetParam();
    // The smallest lead used is the limit less 8 bytes, and 100 characters add at least 200, so
    // the text passes the limit in each case.
    const std::string text = std::string(c.lead, 'x') + repeated(c.character, 100);
    const std::string kept = std::string(c.lead, 'x') + repeated(c.character, static_cast<int>(c.characters_kept));
    EXPECT_EQ(text_for_user(text), kept + "...");
}

// The lead decides where the limit falls. With three-byte characters and a lead of the limit less
// 2, only two bytes of the first one fit, so none is kept and the text ends 2 bytes short. With
// four-byte characters and a lead of the limit less 8, two fit exactly and the cut falls right
// before the third.
INSTANTIATE_TEST_SUITE_P(cuts, text_for_user_cut_test, ::testing::Values(
    user_text_cut_case{"two_bytes_cut_after_the_first", longest_text_for_user - 1, "\xC3\xA9", 0},
    user_text_cut_case{"two_bytes_whole", longest_text_for_user - 2, "\xC3\xA9", 1},
    user_text_cut_case{"three_bytes_cut_after_the_first", longest_text_for_user - 1, "\xE3\x83\xA1", 0},
    user_text_cut_case{"three_bytes_cut_after_the_second", longest_text_for_user - 2, "\xE3\x83\xA1", 0},
    user_text_cut_case{"three_bytes_whole", longest_text_for_user - 3, "\xE3\x83\xA1", 1},
    user_text_cut_case{"four_bytes_cut_after_the_first", longest_text_for_user - 1, "\xF0\x9F\x99\x82", 0},
    user_text_cut_case{"four_bytes_cut_after_the_second", longest_text_for_user - 2, "\xF0\x9F\x99\x82", 0},
    user_text_cut_case{"four_bytes_cut_after_the_third", longest_text_for_user - 3, "\xF0\x9F\x99\x82", 0},
    user_text_cut_case{"four_bytes_whole", longest_text_for_user - 8, "\xF0\x9F\x99\x82", 2}),
    [](const ::testing::TestParamInfo<user_text_cut_case>& info) { return std::string(info.param.label); });

} // namespace pelarn
