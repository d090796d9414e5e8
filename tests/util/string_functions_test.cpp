#include "util/string_functions.h"

#include <cstdlib>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/filefn.h>

namespace pelarn {
namespace {

struct text_case {
    const char* label;
    std::string bytes;
};

void PrintTo(const text_case& c, std::ostream* os) { *os << c.label; }

class string_round_trip : public ::testing::TestWithParam<text_case> {};

TEST_P(string_round_trip, comes_back_byte_for_byte)
{
    EXPECT_EQ(to_std_string(to_wx_string(GetParam().bytes)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(texts, string_round_trip, ::testing::Values(
    text_case{"empty", ""},
    text_case{"ascii", "model_view.grid_shown"},
    text_case{"japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
    text_case{"latin1_file_name", "/home/user/caf\xe9.pelarn"},  // not valid UTF-8
    text_case{"embedded_nul", std::string("a\0b", 3)},
    text_case{"beyond_u10ffff", "a\xf4\x90\x80\x80z"},
    text_case{"encoded_surrogate", "a\xed\xa0\x80z"},
    text_case{"five_byte_form", "\xf8\x88\x80\x80\x80"},
    text_case{"private_use_u1000e9", "\xf4\x80\x83\xa9"},  // what a kept byte E9 is held as
    text_case{"overlong_slash", "\xc0\xaf"},
    text_case{"cut_sequence", "\xe6\x97"}));

// What the toolkit hands on to the display is UTF-8 of code points up to U+10FFFF
// that are not surrogates; a wxString holding any other fails that conversion (an
// assertion, and an empty text) or makes invalid UTF-8 (a warning of the display).
bool toolkit_can_hold(const wxString& text)
{
    for (const wxUniChar c : text) {
        const auto code = static_cast<unsigned long>(c.GetValue());
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

TEST_P(string_round_trip, gives_the_toolkit_only_characters_it_can_hold)
{
    EXPECT_TRUE(toolkit_can_hold(to_wx_string(GetParam().bytes)));
    EXPECT_TRUE(toolkit_can_hold(window_text(GetParam().bytes)));
}

struct shown_case {
    const char* label;
    std::string bytes;
    std::u32string shown;
};

void PrintTo(const shown_case& c, std::ostream* os) { *os << c.label; }

// `times` copies of `text`, `between` between each two.
std::string repeat_text(const std::string& text, std::size_t times, const std::string& between = "")
{
    std::string out;
    out.reserve((text.size() + between.size()) * times);
    for (std::size_t i = 0; i < times; ++i) {
        if (i > 0) out += between;
        out += text;
    }
    return out;
}

class window_text_of : public ::testing::TestWithParam<shown_case> {};

// Each byte that is not part of UTF-8 shows as one U+FFFD; UTF-8, the replacement
// character itself included, shows as it is; past shown_text_characters, "...".
TEST_P(window_text_of, shows_each_byte_that_is_not_utf8_as_a_replacement_character)
{
    const wxString shown = window_text(GetParam().bytes);
    std::u32string code_points;
    for (const wxUniChar c : shown) code_points += static_cast<char32_t>(c.GetValue());
    EXPECT_EQ(code_points, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(names, window_text_of, ::testing::Values(
    shown_case{"utf8", "Cube \xe6\x97\xa5 \xf0\x9f\x8e\xa8", U"Cube \u65e5 \U0001f3a8"},
    shown_case{"latin1", "caf\xe9", U"caf\ufffd"},
    shown_case{"beyond_u10ffff", "a\xf4\x90\x80\x80", U"a\ufffd\ufffd\ufffd\ufffd"},
    shown_case{"encoded_surrogate", "\xed\xa0\x80" "b", U"\ufffd\ufffd\ufffdb"},
    shown_case{"replacement_character", "\xef\xbf\xbd", U"\ufffd"},
    shown_case{"private_use", "\xf4\x80\x83\xa9", U"\U001000e9"},
    // A long text shows its first characters, whole ones, and "..." for the rest.
    shown_case{"as_long_as_shown", std::string(shown_text_characters, 'a'), std::u32string(shown_text_characters, U'a')},
    shown_case{"one_character_longer", std::string(shown_text_characters + 1, 'a'),
               std::u32string(shown_text_characters, U'a') + U"..."},
    shown_case{"megabytes_of_japanese", repeat_text("\xe6\x97\xa5", 1000000),
               std::u32string(shown_text_characters, U'\u65e5') + U"..."},
    shown_case{"cut_after_a_character_of_four_bytes",
               std::string(shown_text_characters - 1, 'a') + "\xf0\x9f\x8e\xa8" + "z",
               std::u32string(shown_text_characters - 1, U'a') + U"\U0001f3a8..."},
    shown_case{"each_byte_not_utf8_counts_as_a_character", repeat_text("\xe9", 2 * shown_text_characters),
               std::u32string(shown_text_characters, U'\ufffd') + U"..."}));

struct box_case {
    const char* label;
    std::string text;
    std::string shown;
};

void PrintTo(const box_case& c, std::ostream* os) { *os << c.label; }

class box_text_of : public ::testing::TestWithParam<box_case> {};

// What the toolkit wraps itself, at blanks, is left to it; a run without a blank is
// broken at whole characters, and a text of more rows than a screen holds is cut.
TEST_P(box_text_of, fits_the_screen)
{
    const wxString shown = box_text(wxString::FromUTF8(GetParam().text));
    EXPECT_EQ(std::string(shown.utf8_str().data()), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(texts, box_text_of, ::testing::Values(
    box_case{"short", "Error:\nfile not found", "Error:\nfile not found"},
    box_case{"sentence_the_toolkit_wraps", repeat_text("word ", 60), repeat_text("word ", 60)},
    box_case{"run_without_blanks", "Error:\n" + std::string(200, 'n'),
             "Error:\n" + repeat_text(std::string(box_line_characters, 'n'), 2, "\n") + "\n" + std::string(40, 'n')},
    box_case{"run_of_japanese", repeat_text("\xe6\x97\xa5", box_line_characters + 1),
             repeat_text("\xe6\x97\xa5", box_line_characters) + "\n\xe6\x97\xa5"},
    box_case{"run_of_200_kb", std::string(200000, 'n'),
             repeat_text(std::string(box_line_characters, 'n'), box_rows, "\n") + "..."},
    box_case{"sentence_of_200_kb", repeat_text("word ", 40000),
             repeat_text("word ", box_line_characters / 5 * box_rows) + "..."},
    box_case{"many_lines", repeat_text("x", 100, "\n"), repeat_text("x", box_rows, "\n") + "..."},
    // A tab is a blank the toolkit wraps at, as a space is.
    box_case{"words_between_tabs", repeat_text("word\t", 60), repeat_text("word\t", 60)},
    // Wrapped at the last blank, each row of 80 characters carries the three letters
    // of its last word on to the next: eleven words a row, the twentieth row cut
    // where its 80 characters end.
    box_case{"rows_carrying_a_word", repeat_text("abcdef ", 400),
             repeat_text("abcdef ", 11 * box_rows) + "abc..."}));

TEST(string_conversion, is_utf8_whatever_the_locale)
{
    const wxString japanese = to_wx_string("\xe6\x97\xa5\xe6\x9c\xac");
    ASSERT_EQ(japanese.length(), 2u);
    EXPECT_EQ(japanese[0], wxUniChar(0x65E5));
    EXPECT_EQ(to_std_string(wxString(wxUniChar(0xE9))), "\xc3\xa9");
    // Invalid bytes are kept, not dropped together with the rest of the string.
    EXPECT_EQ(to_wx_string("caf\xe9").length(), 4u);
}

struct path_case {
    const char* path;
    const char* file_name;
    const char* extension;
};

void PrintTo(const path_case& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class path_parts : public ::testing::TestWithParam<path_case> {};

TEST_P(path_parts, split_as_file_names_are)
{
    EXPECT_EQ(file_name_of(GetParam().path), GetParam().file_name);
    EXPECT_EQ(extension_of(std::string(GetParam().path)), GetParam().extension);
    EXPECT_EQ(extension_of(wxString::FromUTF8(GetParam().path)), wxString::FromUTF8(GetParam().extension));
}

INSTANTIATE_TEST_SUITE_P(paths, path_parts, ::testing::Values(
    path_case{"/home/user/scene.pelarn", "scene.pelarn", "pelarn"},
    path_case{"IMAGE.PNG", "IMAGE.PNG", "png"},
    path_case{"textures/Wood.JpEg", "Wood.JpEg", "jpeg"},
    path_case{"archive.tar.gz", "archive.tar.gz", "gz"},
    path_case{"/data/README", "README", ""},
    path_case{"/data.d/notes", "notes", ""},
    path_case{"/home/user/.profile", ".profile", ""}));

TEST(absolute_path, keeps_an_absolute_path_as_it_stands)
{
    EXPECT_EQ(absolute_path("/a/b/../c/./d.txt"), "/a/b/../c/./d.txt");
}

TEST(absolute_path, resolves_a_relative_path_against_the_working_folder)
{
    const std::string cwd = to_std_string(wxGetCwd());
    EXPECT_EQ(absolute_path("sub/../scene.pelarn"), cwd + "/scene.pelarn");
    EXPECT_EQ(absolute_path("./a/b.obj"), cwd + "/a/b.obj");
}

TEST(absolute_path, expands_the_home_folder)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(absolute_path("~/scene.pelarn"), std::string(home) + "/scene.pelarn");
}

TEST(int_pair, is_written_as_two_numbers_and_one_blank_and_read_back)
{
    std::ostringstream out;
    write_int_pair(out, {10, 20});
    EXPECT_EQ(out.str(), "10 20");

    std::istringstream in(out.str());
    std::pair<int, int> value;
    EXPECT_TRUE(read_int_pair(in, value));
    EXPECT_EQ(value, std::make_pair(10, 20));
}

TEST(int_pair, reader_skips_white_space_and_takes_negatives)
{
    std::istringstream in("  -40 \n 7");
    std::pair<int, int> value;
    EXPECT_TRUE(read_int_pair(in, value));
    EXPECT_EQ(value, std::make_pair(-40, 7));
}

TEST(int_pair, reader_failure_leaves_the_value_alone)
{
    for (const char* text : {"", "12", "12 x", "x 12"}) {
        std::istringstream in(text);
        std::pair<int, int> value{800, 600};
        EXPECT_FALSE(read_int_pair(in, value)) << '"' << text << '"';
        EXPECT_EQ(value, std::make_pair(800, 600)) << '"' << text << '"';
    }
}

TEST(fixed_point_text, rounds_to_the_decimals_and_shows_no_sign_on_a_zero)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.0, 2, "1.00"},      {-3.0, 2, "-3.00"},   {2.345, 1, "2.3"},    {-0.0, 2, "0.00"},
        {-0.004, 2, "0.00"},   {-0.005, 2, "-0.01"}, {-0.0004, 3, "0.000"}, {-12345.678, 3, "-12345.678"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed_point_text(c.value, c.decimals), c.text) << c.value;
}

} // namespace
} // namespace pelarn
