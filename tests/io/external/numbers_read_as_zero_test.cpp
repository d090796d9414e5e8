// The lines of the numbers a reader reads as 0: each line counted once however many
// such numbers it holds, numbered as a plain count of line ends from the start says,
// and found by one pass over the text, so a line of many such numbers costs no more
// than many lines.
#include "io/external/numbers_read_as_zero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pelarn::test {
namespace {

// The line of each byte and the text of each line, from the text split at its line
// ends: CR LF, LF and a lone CR.
struct split_text {
    std::vector<long long> line_of_byte;
    std::vector<std::string> lines;
    // The offset of each line's first byte.
    std::vector<std::size_t> line_starts;
};

split_text split(const std::string& text)
{
    split_text out;
    out.lines.emplace_back();
    out.line_starts.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.line_of_byte.push_back(static_cast<long long>(out.lines.size()));
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n') {
            out.lines.emplace_back();
            out.line_starts.push_back(i + 1);
            continue;
        }
        out.lines.back() += c;
    }
    return out;
}

// The offsets of the fields "nan" in the text, in file order.
std::vector<std::size_t> offsets_of_nan(const std::string& text)
{
    std::vector<std::size_t> offsets;
    for (std::size_t at = text.find("nan"); at != std::string::npos; at = text.find("nan", at + 1))
        offsets.push_back(at);
    return offsets;
}

struct lines_case {
    const char* name;
    std::string text;
};

class numbers_read_as_zero_test : public ::testing::TestWithParam<lines_case> {};

TEST_P(numbers_read_as_zero_test, counts_each_line_once_and_names_the_first_as_a_plain_count_does)
{
    const std::string& text = GetParam().text;
    const split_text reference = split(text);
    const std::vector<std::size_t> offsets = offsets_of_nan(text);
    ASSERT_FALSE(offsets.empty());
    std::vector<long long> lines_with_nan;
    for (const std::size_t at : offsets)
        if (lines_with_nan.empty() || lines_with_nan.back() != reference.line_of_byte[at])
            lines_with_nan.push_back(reference.line_of_byte[at]);

    line_locator locator(text);
    numbers_read_as_zero noted;
    for (const std::size_t at : offsets) {
        EXPECT_EQ(locator.at(at).line, reference.line_of_byte[at]) << "byte " << at;
        noted.note_at(locator, at, text_cursor::field::not_finite);
    }
    EXPECT_EQ(noted.lines, lines_with_nan.size());
    EXPECT_EQ(noted.first_line, lines_with_nan.front());
    EXPECT_EQ(noted.first_text, reference.lines[static_cast<std::size_t>(lines_with_nan.front() - 1)]);
    // One pass: no byte is counted twice.
    EXPECT_LE(locator.bytes_counted(), text.size());
}

// A reader that names a slot where it started, after asking about a later line the
// slot ran onto, asks back and forth: each answer is the plain count's, and the
// questions together cost a few passes over the text, not one from its start each.
TEST_P(numbers_read_as_zero_test, answers_questions_back_and_forth_as_a_plain_count_does_in_a_few_passes)
{
    const std::string& text = GetParam().text;
    const split_text reference = split(text);
    const std::vector<std::size_t> offsets = offsets_of_nan(text);
    line_locator locator(text);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        for (const std::size_t at : {offsets[std::min(i + 1, offsets.size() - 1)], offsets[i]}) {
            const line_locator::place place = locator.at(at);
            ASSERT_EQ(place.line, reference.line_of_byte[at]) << "byte " << at;
            ASSERT_EQ(place.start, reference.line_starts[static_cast<std::size_t>(place.line - 1)]) << "byte " << at;
        }
    }
    EXPECT_LE(locator.bytes_counted(), 3 * text.size());
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    texts, numbers_read_as_zero_test,
    ::testing::Values(lines_case{"one_line_of_many", "\t\t" + repeated("nan nan nan ", 20000) + "\n\t}\n"},
                      lines_case{"many_lines", "vertex 3 {\n" + repeated("\t\t1 nan nan\n", 5000) + "}\n"},
                      lines_case{"crlf_lines", "a\r\nb\r\n" + repeated("nan 1 nan\r\n\r\n", 300)},
                      lines_case{"lone_cr_lines", "a\rb\r\r" + repeated("1 nan\r", 300) + "nan"},
                      lines_case{"first_byte", "nan\n1\nnan nan"}),
    [](const ::testing::TestParamInfo<lines_case>& info) { return std::string(info.param.name); });

// A question about a byte before the line last found is answered right too.
TEST(line_locator_test, answers_a_question_about_an_earlier_line)
{
    const std::string text = "one\ntwo\r\nthree\rfour";
    line_locator locator(text);
    EXPECT_EQ(locator.at(text.find("four")).line, 4);
    const line_locator::place two = locator.at(text.find("two") + 1);
    EXPECT_EQ(two.line, 2);
    EXPECT_EQ(locator.line_text(two), "two");
    EXPECT_EQ(locator.at(text.find("three")).line, 3);
    // Every byte, the line ends of each kind too, after every later one.
    const std::string ends = "a\r\n\r\nb\r\rc\n\nd\r";
    const split_text reference = split(ends);
    line_locator each(ends);
    for (std::size_t later = 0; later < ends.size(); ++later) {
        for (std::size_t at = 0; at <= later; ++at) {
            for (const std::size_t asked : {later, at}) {
                const line_locator::place place = each.at(asked);
                EXPECT_EQ(place.line, reference.line_of_byte[asked]) << "byte " << asked << " after " << later;
                EXPECT_EQ(place.start, reference.line_starts[static_cast<std::size_t>(place.line - 1)])
                    << "byte " << asked << " after " << later;
            }
        }
    }
}

} // namespace
} // namespace pelarn::test
