// The numbers of exchange files: every float a cursor reads is the one from_chars
// reads, bit for bit, with the cursor left where from_chars stops, whatever the form.
#include "io/external/text_cursor.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace pelarn::test {
namespace {

struct float_read {
    bool ok = false;
    std::uint32_t bits = 0;
    std::size_t used = 0;
};

float_read read_with_cursor(const std::string& text)
{
    text_cursor in(text);
    float value = 0.0f;
    float_read r;
    r.ok = in.number_here(value);
    std::memcpy(&r.bits, &value, sizeof value);
    r.used = in.offset();
    if (!r.ok) r.bits = 0;
    return r;
}

// Where from_chars, which takes no plus sign, must start: past a '+' that no other
// sign follows, as a number holds one sign at most ("+-1" is no number).
const char* one_sign_start(const std::string& text)
{
    const bool plus = !text.empty() && text[0] == '+';
    const bool second_sign = text.size() > 1 && (text[1] == '+' || text[1] == '-');
    return text.data() + (plus && !second_sign ? 1 : 0);
}

// What the cursor must give: from_chars after a sole plus sign, finite values only.
float_read read_with_from_chars(const std::string& text)
{
    const char* start = one_sign_start(text);
    const char* end = text.data() + text.size();
    float value = 0.0f;
    const auto result = std::from_chars(start, end, value);
    float_read r;
    if (result.ec != std::errc() || !std::isfinite(value)) return r;
    r.ok = true;
    std::memcpy(&r.bits, &value, sizeof value);
    r.used = static_cast<std::size_t>(result.ptr - text.data());
    return r;
}

void expect_same_read(const std::string& text)
{
    const float_read mine = read_with_cursor(text);
    const float_read reference = read_with_from_chars(text);
    EXPECT_EQ(mine.ok, reference.ok) << '"' << text << '"';
    EXPECT_EQ(mine.bits, reference.bits) << '"' << text << '"';
    EXPECT_EQ(mine.used, reference.used) << '"' << text << '"';
}

TEST(text_cursor_test, numbers_of_every_form_read_as_from_chars_reads_them)
{
    const char* const cases[] = {
        "0", "-0", "+0", "-0.000000", "0.5", "1.000000", "-3.980785", "30.980785", "+1.5", "+-2.5",
        // Two signs: no number, whichever comes first.
        "+-0", "+-.5", "+-1e5", "+-1e-50", "+-1e39", "-+1", "++1", "--1", "+-", "+",
        // At the limit of the short form's digits, and past it.
        "123456789012345", "12345678.9012345", "0.000000000000001", "1234567890123456", "0.1234567890123456",
        "000000000000000001",
        // Halfway between two floats: ties go to the even one.
        "16777217", "16777219", "16777217.0", "33554434", "33554438", "-16777217",
        // Nearest to a double that lies halfway, though not halfway themselves.
        "84.9533805847168", "8.62620496749878", "-9.64534616470337",
        // Forms the short way leaves alone.
        "1.", ".5", "-.5", "1e5", "1.5E-3", "2.5e", "1.5.3", "1.5x", "0x1", "-", "+", "", "abc",
        "nan", "inf", "-inf", "1e99", "1e-99", "340282346638528859811704183484516925440",
        // Numbers followed by what a file puts after them.
        "2.5 3.5", "2.5\n", "2.5\r\n", "7/8", "-1.25\t",
    };
    for (const char* text : cases) expect_same_read(text);
}

// Random decimals of every length the short form takes and a little more, odd
// integers halfway between floats among them.
TEST(text_cursor_test, random_decimals_read_as_from_chars_reads_them)
{
    std::mt19937_64 rng(44);
    std::uniform_int_distribution<int> length(1, 17);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (coin(rng) == 0) text += '-';
        const int whole = length(rng);
        for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + digit(rng));
        if (coin(rng) != 0) {
            text += '.';
            const int fraction = length(rng);
            for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + digit(rng));
        }
        expect_same_read(text);
        if (HasFailure()) return;
    }
    std::uniform_int_distribution<std::uint64_t> halfway(0, (std::uint64_t{1} << 24) - 1);
    for (int i = 0; i < 20000; ++i) {
        // An odd number between 2^24 and 2^25, times a power of two: halfway between
        // two floats, whose spacing there is twice that power.
        const int shift = i % 8;
        const std::uint64_t value = ((std::uint64_t{1} << 24) + (halfway(rng) | 1)) << shift;
        expect_same_read(std::to_string(value));
        expect_same_read(std::to_string(value) + ".000");
        if (HasFailure()) return;
    }
}

// What the cursor must give for an integer: from_chars after a sole plus sign.
template <class Int>
void expect_same_integer_read(const std::string& text)
{
    text_cursor in(text);
    Int mine = 7;
    const bool mine_ok = in.integer_here(mine);
    const char* start = one_sign_start(text);
    const char* end = text.data() + text.size();
    Int reference = 7;
    const auto result = std::from_chars(start, end, reference);
    const bool reference_ok = result.ec == std::errc();
    EXPECT_EQ(mine_ok, reference_ok) << '"' << text << '"';
    if (!mine_ok || !reference_ok) {
        EXPECT_EQ(in.offset(), 0u) << '"' << text << '"';
        return;
    }
    EXPECT_EQ(mine, reference) << '"' << text << '"';
    EXPECT_EQ(in.offset(), static_cast<std::size_t>(result.ptr - text.data())) << '"' << text << '"';
}

TEST(text_cursor_test, integers_of_every_form_read_as_from_chars_reads_them)
{
    const char* const cases[] = {
        "0", "-0", "+0", "7", "+7", "-7", "+-7", "-+7", "--7", "++7", "+-0", "+-99999999999999999999", "007", "561000",
        // Around the digits each type holds for certain, and its limits.
        "999999999", "1000000000", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
        "4294967296", "999999999999999999", "1000000000000000000", "9223372036854775807", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616",
        "00000000000000000000000000042", "123456789012345678901234567890",
        // No integer, or one followed by what a face line puts after it.
        "", "-", "+", "x", " 5", "12/34/56", "12//3", "-3 4", "5\r\n", "1.5", "1e3",
    };
    for (const char* text : cases) {
        expect_same_integer_read<long long>(text);
        expect_same_integer_read<int>(text);
        expect_same_integer_read<unsigned>(text);
        expect_same_integer_read<std::uint64_t>(text);
    }
}

// Digits too large for any integer type, with one sign at most; anything else is not
// too large, two signs among them ("+-999..." is no number at all). The cursor stays.
TEST(text_cursor_test, an_integer_is_too_large_only_as_digits_with_one_sign)
{
    const std::string huge = "99999999999999999999";
    const std::pair<std::string, bool> cases[] = {
        {huge, true},         {"+" + huge, true},   {"-" + huge, true},   {huge + "/1", true},
        {"+-" + huge, false}, {"-+" + huge, false}, {"++" + huge, false}, {"--" + huge, false},
        {"9223372036854775807", false}, {"-9223372036854775808", false}, {"x" + huge, false}, {"", false},
    };
    for (const auto& [text, too_large] : cases) {
        SCOPED_TRACE(text);
        const text_cursor in(text);
        EXPECT_EQ(in.integer_too_large_here(), too_large);
        EXPECT_EQ(in.offset(), 0u);
    }
}

// A field, the bytes that end it beside blanks, and what a number rule makes of it:
// its kind, the value read and the bytes passed.
template <class Value>
struct field_case {
    const char* text;
    const char* ends;
    text_cursor::field expected;
    Value value;
    std::size_t used;
};

// The number rule for a whole number: an integer that fills its field is its value;
// one cut short by other bytes, or too large, is passed over with the value kept;
// a field that does not start as a number leaves value and cursor alone.
TEST(text_cursor_test, a_whole_number_field_is_its_value_or_passed_over_or_no_number)
{
    using field = text_cursor::field;
    const field_case<long long> cases[] = {
        {"7", "", field::number, 7, 1},
        {"-7 2", "", field::number, -7, 2},
        {"+7\r\n", "", field::number, 7, 2},
        {"3)", ")}", field::number, 3, 1},
        {"-0}", "}", field::number, 0, 2},
        {"1.5 2", "", field::cut_short, 99, 3},
        {"1e3", "", field::cut_short, 99, 3},
        {"2x)", ")", field::cut_short, 99, 2},
        {"99999999999999999999 1", "", field::not_finite, 99, 20},
        {"-99999999999999999999x", "", field::not_finite, 99, 22},
        {"+-99999999999999999999", "", field::none, 99, 0},
        {"+-1", "", field::none, 99, 0},
        {"+-0", "", field::none, 99, 0},
        {"-+1", "", field::none, 99, 0},
        {"nan", "", field::none, 99, 0},
        {"x", "", field::none, 99, 0},
        {")", ")", field::none, 99, 0},
        {"", "", field::none, 99, 0},
    };
    for (const field_case<long long>& c : cases) {
        SCOPED_TRACE(c.text);
        text_cursor in{std::string_view(c.text)};
        long long value = 99;
        EXPECT_EQ(in.integer_field_here(value, c.ends), c.expected);
        EXPECT_EQ(in.offset(), c.used);
        EXPECT_EQ(value, c.value);
    }
}

// Where number_here finds no number, number_beyond_float_here tells a number a float
// cannot hold from no number at all: too small reads as 0 with its sign, not finite
// leaves the value alone; either moves past the number as from_chars reads it.
TEST(text_cursor_test, a_number_beyond_a_float_is_told_tiny_or_not_finite)
{
    using beyond = text_cursor::beyond_float;
    struct beyond_case {
        const char* text;
        beyond expected;
        std::size_t used;
    };
    const std::string zeros_then_one = "0." + std::string(60, '0') + "1";
    const std::string forty_digits = "1" + std::string(39, '0');
    const beyond_case cases[] = {
        {"nan", beyond::not_finite, 3}, {"-nan x", beyond::not_finite, 4}, {"inf", beyond::not_finite, 3},
        {"+inf", beyond::not_finite, 4}, {"-infinity 1", beyond::not_finite, 9}, {"1e39", beyond::not_finite, 4},
        {"-3.5e38 0", beyond::not_finite, 7}, {"1e99999999999999999999", beyond::not_finite, 22},
        {forty_digits.c_str(), beyond::not_finite, 40},
        {"1e-50", beyond::tiny, 5}, {"-1e-50 2", beyond::tiny, 6}, {"0.001e-44", beyond::tiny, 9},
        {"123e-49", beyond::tiny, 7}, {"1e-99999999999999999999", beyond::tiny, 23},
        {zeros_then_one.c_str(), beyond::tiny, zeros_then_one.size()},
        {"abc", beyond::none, 0}, {"", beyond::none, 0}, {"-", beyond::none, 0}, {"2.5", beyond::none, 0},
        {"+-1e39", beyond::none, 0}, {"+-1e-50", beyond::none, 0}, {"+-inf", beyond::none, 0},
        {"1e-40", beyond::none, 0},
    };
    for (const beyond_case& c : cases) {
        SCOPED_TRACE(c.text);
        text_cursor in{std::string_view(c.text)};
        float value = 7.0f;
        EXPECT_EQ(in.number_beyond_float_here(value), c.expected);
        EXPECT_EQ(in.offset(), c.used);
        if (c.expected == beyond::tiny) {
            EXPECT_EQ(value, 0.0f);
            EXPECT_EQ(std::signbit(value), c.text[0] == '-');
        } else {
            EXPECT_EQ(value, 7.0f);
        }
    }
}

// The number rule of the exchange readers: a field that is a finite number whole is
// its value, one too small for a float 0; one not finite as a float or cut short by
// other text reads as 0 and says which; one that does not start as a number leaves
// the value and the cursor alone. The field ends at a blank, a line end, or a byte
// the reader names.
TEST(text_cursor_test, a_number_field_is_its_value_or_0_said_so_or_no_number)
{
    using field = text_cursor::field;
    const field_case<float> cases[] = {
        {"2.5", "", field::number, 2.5f, 3},        {"-2.5 7", "", field::number, -2.5f, 4},
        {"+2.5\r\n", "", field::number, 2.5f, 4},    {"2.5\t1", "", field::number, 2.5f, 3},
        {"1e-50", "", field::number, 0.0f, 5},      {"-1e-50\n", "", field::number, -0.0f, 6},
        {"1e-40", "", field::number, 1e-40f, 5},    {"2.5)", ")}", field::number, 2.5f, 3},
        {"2.5}", ")}", field::number, 2.5f, 3},     {"nan", "", field::not_finite, 0.0f, 3},
        {"-inf 2", "", field::not_finite, 0.0f, 4}, {"inf\r\n", "", field::not_finite, 0.0f, 3},
        {"1e39", "", field::not_finite, 0.0f, 4},   {"-1e39)", ")", field::not_finite, 0.0f, 5},
        {"1.5e", "", field::cut_short, 0.0f, 4},    {"1.5e\r\n", "", field::cut_short, 0.0f, 4},
        {"1e5x 2", "", field::cut_short, 0.0f, 4},  {"0x1p3", "", field::cut_short, 0.0f, 5},
        {"nanx", "", field::cut_short, 0.0f, 4},    {"1e39z", "", field::cut_short, 0.0f, 5},
        {"2.5)", "", field::cut_short, 0.0f, 4},    {"1e-50x", "", field::cut_short, 0.0f, 6},
        {"}", ")}", field::none, 7.0f, 0},          {"abc", "", field::none, 7.0f, 0},
        {"", "", field::none, 7.0f, 0},             {"-", "", field::none, 7.0f, 0},
        {"+-1", "", field::none, 7.0f, 0},          {"+-0", "", field::none, 7.0f, 0},
        {"+-.5", "", field::none, 7.0f, 0},         {"+-1e5", "", field::none, 7.0f, 0},
        {"+-1e39", "", field::none, 7.0f, 0},       {"+-1e-50", "", field::none, 7.0f, 0},
        {"++1", "", field::none, 7.0f, 0},          {"-+1", "", field::none, 7.0f, 0},
        {" 2.5", "", field::none, 7.0f, 0},         {"e5", "", field::none, 7.0f, 0},
    };
    for (const field_case<float>& c : cases) {
        SCOPED_TRACE(c.text);
        text_cursor in{std::string_view(c.text)};
        float value = 7.0f;
        EXPECT_EQ(in.number_field_here(value, c.ends), c.expected);
        EXPECT_EQ(in.offset(), c.used);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

} // namespace
} // namespace pelarn::test
