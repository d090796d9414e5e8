/*
 * Checks how script files turn from bytes into text and back, first in memory and then on disk.
 * Reading recognises a signature for UTF-8, UTF-16 or UTF-32, takes bytes without one as UTF-8,
 * and falls back to one character per byte when they are not well formed. Writing gives UTF-8
 * without a signature, so a file in another encoding changes its bytes when saved. The file
 * functions add errors that name the path and a write that leaves the old file whole if it fails.
 */
#include "python/script_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace pelarn::py {
namespace {

namespace fs = std::filesystem;

struct encoding_case {
    const char* name;
    std::string bytes;
};
// GoogleTest finds this by argument type and uses it in failure messages, which then show the
// case's name instead of raw bytes.
void PrintTo(const encoding_case& c, std::ostream* os) { *os << c.name; }

// "café\n" in every encoding a signature can name, and in UTF-8 without one.
class script_text_encoding_test : public ::testing::TestWithParam<encoding_case> {};

TEST_P(script_text_encoding_test, reads_the_same_text)
{
    const wxString text = script_text_from_bytes(GetParam().bytes);
    EXPECT_EQ(text, wxString::FromUTF8("caf\xc3\xa9\n"));
}

// Lengths are given because a string built from a plain literal would end at its first zero byte:
// 12 is a signature of 2 plus five characters of 2, and 24 is 4 plus five of 4. The literals are
// split after the signature, since a following `c` would be read as part of the hex escape. The
// UTF-32 little-endian signature begins with the UTF-16 one, so the longer must be tried first.
INSTANTIATE_TEST_SUITE_P(
    signatures, script_text_encoding_test,
    ::testing::Values(encoding_case{"utf8", "caf\xc3\xa9\n"},
                      encoding_case{"utf8_bom", std::string("\xEF\xBB\xBF") + "caf\xc3\xa9\n"},
                      encoding_case{"utf16le", std::string("\xFF\xFE" "c\0a\0f\0\xE9\0\n\0", 12)},
                      encoding_case{"utf16be", std::string("\xFE\xFF" "\0c\0a\0f\0\xE9\0\n", 12)},
                      encoding_case{"utf32le", std::string("\xFF\xFE\0\0" "c\0\0\0a\0\0\0f\0\0\0\xE9\0\0\0\n\0\0\0", 24)},
                      encoding_case{"utf32be", std::string("\0\0\xFE\xFF" "\0\0\0c\0\0\0a\0\0\0f\0\0\0\xE9\0\0\0\n", 24)}),
    [](const ::testing::TestParamInfo<encoding_case>& info) { return std::string(info.param.name); });

// The text has characters of three and four bytes and one from the private use area (U+F700),
// which must not be changed or dropped.
TEST(script_file_text, well_formed_utf8_comes_back_byte_for_byte)
{
    const std::string script = "# \xe2\x9c\x93 \xf0\x9f\x90\x8d\nprint('\xef\x9c\x80')\n";
    EXPECT_EQ(script_text_to_bytes(script_text_from_bytes(script)), script);
}

struct eight_bit_case {
    const char* name;
    std::string bytes;
    std::string saved;
};
void PrintTo(const eight_bit_case& c, std::ostream* os) { *os << c.name; }

// Bytes that are not well-formed UTF-8 are read one character per byte.
class script_text_eight_bit_test : public ::testing::TestWithParam<eight_bit_case> {};

TEST_P(script_text_eight_bit_test, keeps_every_byte_as_a_character)
{
    const wxString text = script_text_from_bytes(GetParam().bytes);
    EXPECT_EQ(text.length(), GetParam().bytes.size());
    EXPECT_EQ(script_text_to_bytes(text), GetParam().saved);
}

// Each case breaks a different UTF-8 rule: a lone lead byte, a zero written in two bytes, U+D800,
// 0x110000, and a sequence without its last byte. On saving, every byte from 0x80 up becomes two,
// as in e9 to c3 a9, while `ab` stays as it is.
INSTANTIATE_TEST_SUITE_P(
    malformed_utf8, script_text_eight_bit_test,
    ::testing::Values(eight_bit_case{"latin1", "caf\xe9", "caf\xc3\xa9"},
                      eight_bit_case{"overlong", "\xc0\x80", "\xc3\x80\xc2\x80"},
                      eight_bit_case{"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
                      eight_bit_case{"above_unicode", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
                      eight_bit_case{"cut_short", "ab\xe2\x9c", "ab\xc3\xa2\xc2\x9c"}),
    [](const ::testing::TestParamInfo<eight_bit_case>& info) { return std::string(info.param.name); });

TEST(script_file_text, is_written_as_utf8_without_a_signature)
{
    EXPECT_EQ(script_text_to_bytes(script_text_from_bytes(std::string("\xEF\xBB\xBF") + "x = '\xc3\xa9'")),
              "x = '\xc3\xa9'");
}

// With a signature the encoding is settled, so malformed content raises an error instead of being
// read one character per byte.
TEST(script_file_text, a_signature_before_bytes_of_another_encoding_is_refused)
{
    // An odd byte count cannot be UTF-16; a lone surrogate and a value above U+10FFFF
    // are no characters.
    EXPECT_THROW(script_text_from_bytes(std::string("\xFF\xFE" "abc", 5)), std::runtime_error);
    // Little-endian 00 D8 is U+D800, half of a surrogate pair with no partner.
    EXPECT_THROW(script_text_from_bytes(std::string("\xFF\xFE" "\x00\xD8", 4)), std::runtime_error);
    EXPECT_THROW(script_text_from_bytes(std::string("\x00\x00\xFE\xFF" "\x00\x11\x00\x00", 8)), std::runtime_error);
}

class script_file_test : public ::testing::Test {
protected:
    void SetUp() override { folder_ = test::make_temp_dir("pelarn-script-file"); }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    std::string folder_;
};

// The bytes on disk are compared too, since a round trip alone would also pass if writing and
// reading shared the same mistake.
TEST_F(script_file_test, a_saved_script_reads_back_the_same)
{
    const wxString text = wxString::FromUTF8("# \xe2\x9c\x93 check\nprint('\xc3\xa9')\n");
    write_script_file(path("a.py"), text);
    EXPECT_EQ(test::read_file(path("a.py")), "# \xe2\x9c\x93 check\nprint('\xc3\xa9')\n");
    EXPECT_EQ(read_script_file(path("a.py")), text);
}

// A folder is tried because on Linux it can be opened like a file and only the read fails.
TEST_F(script_file_test, a_missing_file_or_a_folder_is_refused_with_its_path)
{
    for (const std::string& p : {path("missing.py"), folder_}) {
        try {
            read_script_file(p);
            ADD_FAILURE() << p << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(test::message_of(e).find("cannot read script \"" + p + "\""), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(script_file_test, a_failed_write_keeps_the_old_file)
{
    // The unnamed stream closes at the end of this statement, so "old" is on disk before the write
    // under test begins.
    std::ofstream(path("kept.py")) << "old";
    {
        // The 4096 characters go well past the limit of 64, so the write fails partway. The block
        // ends the limit before the checks that follow.
        const test::file_size_limit small(64);
        EXPECT_THROW(write_script_file(path("kept.py"), wxString('x', 4096)), std::runtime_error);
    }
    EXPECT_EQ(test::read_file(path("kept.py")), "old");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

} // namespace
} // namespace pelarn::py
