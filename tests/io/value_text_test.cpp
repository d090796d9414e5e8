/*
 * Checks how value_text turns bools, ints, floats, vectors, colours, matrices and transforms into
 * text and reads them back. The written forms are compared as exact strings in a parameterized
 * suite, while the reading tests go through parse directly or through a helper that starts from
 * start() and ignores the result. Several expectations therefore rest on what start() put in the
 * elements that the text never reached. Reading is also tried on number_scanner itself, and at the
 * limits of int and float.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "io/number_scanner.h"
#include "io/value_text.h"

namespace pelarn {
namespace {

struct format_case {
    const char* label;
    // Formatted while the suite's parameters are built, so the test body only compares two
    // finished strings.
    std::string text;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// format_case. Without it a failure would show the parameter in a generic form instead of its
// label.
void PrintTo(const format_case& c, std::ostream* os) { *os << c.label; }

class value_text_format : public ::testing::TestWithParam<format_case> {};

TEST_P(value_text_format, writes_the_stored_text)
{
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

matrix counting_matrix()
{
    matrix m;
    // Sixteen different values make a swap of rows and columns visible: m(1, 0) is 4 and m(0, 1)
    // is 1, so text written column by column begins "0 4".
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(4 * r + c);
    return m;
}

// The labels become test names, so they must be unique and hold only letters, digits and
// underscores. The lowest int is spelled as a subtraction because 2147483648 doesn't fit a 32-bit
// int.
INSTANTIATE_TEST_SUITE_P(
    forms, value_text_format,
    ::testing::Values(
        format_case{"bool_true", value_text<bool>::format(true), "1"},
        format_case{"bool_false", value_text<bool>::format(false), "0"},
        format_case{"int_negative", value_text<int>::format(-2147483647 - 1), "-2147483648"},
        format_case{"float_keeps_nine_digits", value_text<float>::format(0.1f), "0.100000001"},
        format_case{"float_exponent_form", value_text<float>::format(1.5e-7f), "1.50000005e-07"},
        format_case{"float_whole", value_text<float>::format(3.0f), "3"},
        format_case{"vector_keeps_six_digits", value_text<vector>::format(vector(0.1f, -2.5f, 1e7f)),
                    "0.1 -2.5 1e+07"},
        format_case{"color", value_text<color_t<float>>::format(color_t<float>(1.0f, 0.5f, 0.25f)), "1 0.5 0.25"},
        format_case{"matrix_column_by_column_each_followed_by_a_blank",
                    value_text<matrix>::format(counting_matrix()),
                    "0 4 8 12 1 5 9 13 2 6 10 14 3 7 11 15 "},
        format_case{"trs_translation_rotation_scale",
                    value_text<trs_transform>::format(trs_transform(
                        vector(1, 2, 3), quaternion(0.5f, 0.25f, 0.125f, 1), vector(4, 5, 6))),
                    "1 2 3 0.5 0.25 0.125 1 4 5 6"}),
    [](const ::testing::TestParamInfo<format_case>& info) { return std::string(info.param.label); });

// The result of parse is dropped on purpose: callers compare what is left in the value, also where
// the text ends early or turns bad.
template <class T>
T parsed(const std::string& text)
{
    T v = value_text<T>::start();
    value_text<T>::parse(text, v);
    return v;
}

TEST(value_text, numbers_read_back_from_every_written_form)
{
    // Nine significant digits are enough to tell any two floats apart, so equality here is exact.
    // The list includes the largest finite float, 1e-38 below the smallest normal one, and
    // 123456789, which is stored as 123456792.
    for (float f : {0.1f, -1.5e-7f, 3.4028235e38f, 1e-38f, 0.0f, 123456789.0f}) {
        float back = 0;
        ASSERT_TRUE(value_text<float>::parse(value_text<float>::format(f), back)) << f;
        EXPECT_EQ(back, f);
    }
    float inf = 0;
    ASSERT_TRUE(value_text<float>::parse(value_text<float>::format(-std::numeric_limits<float>::infinity()), inf));
    EXPECT_EQ(inf, -std::numeric_limits<float>::infinity());
    // Exponents of any number of digits, a leading plus, surrounding blanks.
    EXPECT_EQ(parsed<float>(" 1.5e+007 "), 1.5e7f);
    EXPECT_EQ(parsed<float>("+2.5E-1"), 0.25f);
    EXPECT_EQ(parsed<int>("\n  -42  "), -42);
}

// Lone digits take a way of their own: they must read as every other number does,
// whatever blank follows them, and a digit that begins a longer number must not
// stop it.
TEST(value_text, lone_digits_read_as_the_general_reader_reads_them)
{
    struct number_case {
        const char* text;
        float first;
        float second;
    };
    const number_case cases[] = {
        {"0 1", 0, 1},     {"7\t8", 7, 8},     {"9\n1", 9, 1},      {"5\r\n6", 5, 6},  {"3\v4", 3, 4},
        {"2\f1", 2, 1},    {"+1 -1", 1, -1},   {"1.5 10", 1.5f, 10}, {"1e3 2E1", 1e3f, 20}, {"0.5 07", 0.5f, 7},
        {"4", 4, -9},      {" 8 ", 8, -9},     {"1x 2", 1, -9},      {"6,7", 6, -9},
    };
    for (const number_case& c : cases) {
        // -9 marks a place that was never filled, as no text holds that number. "1x 2" gives 1,
        // fails at the x and leaves the second at -9.
        float read[2] = {-9, -9};
        const std::string text(c.text);
        number_scanner numbers(text);
        for (float& f : read)
            if (!numbers.next(f)) break;
        EXPECT_EQ(read[0], c.first) << c.text;
        EXPECT_EQ(read[1], c.second) << c.text;
    }
    EXPECT_EQ(parsed<int>("8"), 8);
    EXPECT_EQ(parsed<int>("0\n"), 0);
    EXPECT_EQ(parsed<matrix>("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 "), matrix());
}

TEST(value_text, composites_keep_the_numbers_read_before_the_first_bad_one)
{
    EXPECT_EQ(parsed<vector>("1 2"), vector(1, 2, 0));
    // Reading stops at the x and doesn't skip it, so the 3 never lands in y or z.
    EXPECT_EQ(parsed<vector>("1 x 3"), vector(1, 0, 0));
    EXPECT_EQ(parsed<vector>("1 2 3 trailing words"), vector(1, 2, 3));
    EXPECT_EQ(parsed<color_t<float>>("\t0.5\n0.25"), color_t<float>(0.5f, 0.25f, 0));

    const matrix twelve = parsed<matrix>("1 2 3 4 5 6 7 8 9 10 11 12");
    // Twelve numbers fill three columns in the order format writes them; the last column keeps 0,
    // 0, 0, 1 from start().
    EXPECT_EQ(twelve, matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1));
    EXPECT_EQ(parsed<matrix>(value_text<matrix>::format(counting_matrix())), counting_matrix());
    // With or without the trailing blank.
    std::string no_blank = value_text<matrix>::format(counting_matrix());
    no_blank.pop_back();
    EXPECT_EQ(parsed<matrix>(no_blank), counting_matrix());

    const trs_transform partial = parsed<trs_transform>("1 2 3 0.5");
    // The scale stays at 1 because no number reached it, and the rotation's three unread numbers
    // are 0, the fourth included.
    EXPECT_EQ(partial, trs_transform(vector(1, 2, 3), quaternion(0.5f, 0, 0, 0), vector(1, 1, 1)));
}

TEST(value_text, scalars_that_do_not_parse_are_refused)
{
    bool b = false;
    // Starting at 7 lets the checks below show that a refused parse leaves the variable alone.
    int i = 7;
    float f = 7;
    EXPECT_FALSE(value_text<bool>::parse("2", b));
    EXPECT_FALSE(value_text<bool>::parse("yes", b));
    EXPECT_FALSE(value_text<int>::parse("99999999999", i));
    EXPECT_FALSE(value_text<int>::parse("- 3", i));
    // (A float beyond the range is a number: see floats_beyond_the_range_read_as_infinity_or_zero.)
    EXPECT_FALSE(value_text<float>::parse("x1", f));
    EXPECT_FALSE(value_text<float>::parse("", f));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 7.0f);
    EXPECT_TRUE(value_text<bool>::parse(" 1 ", b));
    EXPECT_TRUE(b);
}

} // namespace
} // namespace pelarn

namespace pelarn {
namespace {

// Numbers written beyond a float's range are as large or as small as they say: the
// value rules see an infinity, and refuse it, instead of a number silently read as 0.
TEST(value_text, floats_beyond_the_range_read_as_infinity_or_zero)
{
    float f = 5.0f;
    ASSERT_TRUE(value_text<float>::parse("1e39", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(value_text<float>::parse("-1e39", f));
    EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
    // Smaller than half the least subnormal float, about 1.4e-45, so the nearest float is 0.
    ASSERT_TRUE(value_text<float>::parse("1e-60", f));
    EXPECT_EQ(f, 0.0f);
    vector v;
    // The infinity counts as a number read, so scanning goes on and z still gets its 2.
    ASSERT_TRUE(value_text<vector>::parse("1 1e39 2", v));
    EXPECT_EQ(v.y, std::numeric_limits<float>::infinity());
    EXPECT_EQ(v.z, 2.0f);
    int i = 7;
    // This is 2 to the 32nd, which would wrap to 0 if cut to 32 bits.
    EXPECT_FALSE(value_text<int>::parse("4294967296", i));
    EXPECT_TRUE(value_text<int>::is_out_of_range("4294967296"));
    EXPECT_FALSE(value_text<int>::is_out_of_range("12"));
    EXPECT_EQ(i, 7);
}

} // namespace
} // namespace pelarn
