/*
 * Checks two color kinds, one with float channels and one with byte channels, which share named
 * colors and operators but differ in how they round and overflow. Tables supply the named colors
 * and the byte arithmetic, while the remaining tests cover clamping, float arithmetic, indexing
 * and the text form directly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/color.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

struct named_case {
    const char* name;
    color f;
    byte_color b;
};
void PrintTo(const named_case& c, std::ostream* os) { *os << c.name; }

class named_colors : public ::testing::TestWithParam<named_case> {};

TEST_P(named_colors, float_and_byte_kinds)
{
    const std::string n = GetParam().name;
    // The argument matters only for its type, which lets one chain of names serve both color
    // kinds. A name without a branch falls through to purple, so a new row in the table needs its
    // own branch here.
    const auto pick = [&n](auto kind) {
        using C = decltype(kind);
        if (n == "white") return C::white();
        if (n == "black") return C::black();
        if (n == "gray") return C::gray();
        if (n == "red") return C::red();
        if (n == "green") return C::green();
        if (n == "blue") return C::blue();
        if (n == "yellow") return C::yellow();
        if (n == "cyan") return C::cyan();
        return C::purple();
    };
    EXPECT_EQ(pick(color()), GetParam().f);
    EXPECT_EQ(pick(byte_color()), GetParam().b);
}

// Gray shows the rounding: half of 255 is 127.5, and the byte kind holds 128.
INSTANTIATE_TEST_SUITE_P(table, named_colors, ::testing::Values(
    named_case{"white", color(1, 1, 1), byte_color(255, 255, 255)},
    named_case{"black", color(0, 0, 0), byte_color(0, 0, 0)},
    named_case{"gray", color(0.5f, 0.5f, 0.5f), byte_color(128, 128, 128)},
    named_case{"red", color(1, 0, 0), byte_color(255, 0, 0)},
    named_case{"green", color(0, 1, 0), byte_color(0, 255, 0)},
    named_case{"blue", color(0, 0, 1), byte_color(0, 0, 255)},
    named_case{"yellow", color(1, 1, 0), byte_color(255, 255, 0)},
    named_case{"cyan", color(0, 1, 1), byte_color(0, 255, 255)},
    named_case{"purple", color(1, 0, 1), byte_color(255, 0, 255)}));

TEST(color, defaults_to_black)
{
    EXPECT_EQ(color(), color(0, 0, 0));
    EXPECT_EQ(byte_color(), byte_color(0, 0, 0));
}

TEST(color, normalize_clamps_each_channel_into_0_to_1)
{
    color c(1.5f, -0.2f, 0.3f);
    c.normalize();
    EXPECT_EQ(c, color(1, 0, 0.3f));
    // Byte channels follow the same rule on their byte values.
    byte_color b(200, 0, 1);
    b.normalize();
    EXPECT_EQ(b, byte_color(1, 0, 1));
    byte_color d(2, 255, 1);
    d.normalize();
    EXPECT_EQ(d, byte_color(1, 1, 1));
}

TEST(color, float_arithmetic_channel_by_channel)
{
    // These values and their results are exact in binary floating point, which is what allows
    // comparison without a tolerance; c + b - a below gives back exactly b for the same reason.
    const color a(0.5f, 1, 0.25f), b(2, 0.5f, 4);
    EXPECT_EQ(a + b, color(2.5f, 1.5f, 4.25f));
    EXPECT_EQ(b - a, color(1.5f, -0.5f, 3.75f));
    EXPECT_EQ(a * b, color(1, 0.5f, 1));
    EXPECT_EQ(a / b, color(0.25f, 2, 0.0625f));
    EXPECT_EQ(a * 2.0f, color(1, 2, 0.5f));
    EXPECT_EQ(2.0f * a, color(1, 2, 0.5f));
    EXPECT_EQ(a / 2.0f, color(0.25f, 0.5f, 0.125f));
    EXPECT_EQ(-a, color(-0.5f, -1, -0.25f));
    EXPECT_EQ(+a, a);
    color c = a;
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
}

struct byte_case {
    const char* what;
    // Computed while the table is being built, so the test body only compares two stored colors.
    byte_color result;
    byte_color expected;
};
void PrintTo(const byte_case& c, std::ostream* os) { *os << c.what; }

class byte_color_arithmetic : public ::testing::TestWithParam<byte_case> {};

TEST_P(byte_color_arithmetic, wraps_modulo_256)
{
    EXPECT_EQ(GetParam().result, GetParam().expected);
}

// Results keep the low eight bits: 200 + 100 = 300 becomes 44, 16 * 17 = 272 becomes 16, and 200 *
// -1 becomes 56. Division truncates, so 200 / 3 is 66. The large factor is 2^24 + 1, which is 1
// modulo 256, so the channels come back unchanged; float arithmetic would lose that 1, and 255
// times the factor does not fit a signed 32-bit int.
INSTANTIATE_TEST_SUITE_P(table, byte_color_arithmetic, ::testing::Values(
    byte_case{"sum", byte_color(200, 100, 3) + byte_color(100, 200, 253), byte_color(44, 44, 0)},
    byte_case{"difference", byte_color(3, 0, 1) - byte_color(4, 1, 1), byte_color(255, 255, 0)},
    byte_case{"product", byte_color(16, 16, 2) * byte_color(16, 17, 3), byte_color(0, 16, 6)},
    byte_case{"quotient", byte_color(200, 17, 3) / byte_color(3, 4, 5), byte_color(66, 4, 0)},
    byte_case{"times int", byte_color(200, 100, 3) * 3, byte_color(88, 44, 9)},
    byte_case{"int times", 3 * byte_color(200, 100, 3), byte_color(88, 44, 9)},
    byte_case{"times negative", byte_color(200, 100, 3) * -1, byte_color(56, 156, 253)},
    byte_case{"times large", byte_color(255, 1, 2) * 16777217, byte_color(255, 1, 2)},
    byte_case{"divided by int", byte_color(200, 101, 3) / 2, byte_color(100, 50, 1)},
    byte_case{"negated", -byte_color(1, 0, 255), byte_color(255, 0, 1)}));

TEST(color, indexing_reads_and_writes_r_g_b)
{
    color c(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c[0], 0.1f);
    EXPECT_EQ(c[1], 0.2f);
    EXPECT_EQ(c[2], 0.3f);
    c[2] = 0.9f;
    EXPECT_EQ(c, color(0.1f, 0.2f, 0.9f));
    byte_color b;
    b[1] = 7;
    b.set(b[0], b[1], 9);
    EXPECT_EQ(b, byte_color(0, 7, 9));
}

TEST(color, text_form_round_trips)
{
    std::ostringstream os;
    os << color(0.5f, 0.25f, 1);
    EXPECT_EQ(os.str(), "0.5 0.25 1");
    // The uneven spaces and the newline check that any whitespace separates the channels.
    std::istringstream is(" 0.1 \n0.2 0.3");
    color c;
    is >> c;
    // Reading the last number runs into the end of the text, which sets only the end flag; the
    // stream still counts as good in this test.
    EXPECT_TRUE(is);
    EXPECT_EQ(c, color(0.1f, 0.2f, 0.3f));
}

TEST(color, reading_bad_text_fails_and_keeps_the_value)
{
    // The third channel is missing. The first two parse, yet neither may reach the color, so a
    // reader has to collect all three before storing them.
    std::istringstream is("0.1 0.2");
    color c(1, 1, 1);
    is >> c;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(c, color(1, 1, 1));
}

} // namespace
} // namespace pelarn
