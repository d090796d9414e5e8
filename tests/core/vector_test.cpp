/*
 * Checks the vector value type: lengths, normalizing, products, operators, the zero test, indexing
 * and the stream form. Results that involve division or roots are compared with a tolerance,
 * through EXPECT_FLOAT_EQ or EXPECT_VECTOR_NEAR, while sums and products of small numbers are
 * compared exactly. The stream tests cover writing, reading and a failed read.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/vector.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

TEST(vector, defaults_to_zero_and_names_the_axes)
{
    EXPECT_EQ(vector(), vector(0, 0, 0));
    EXPECT_EQ(vector::zero(), vector(0, 0, 0));
    EXPECT_EQ(vector::x_dir(), vector(1, 0, 0));
    EXPECT_EQ(vector::y_dir(), vector(0, 1, 0));
    EXPECT_EQ(vector::z_dir(), vector(0, 0, 1));
}

TEST(vector, lengths_over_all_and_per_plane)
{
    const vector v(1, 2, 3);
    // All three squares give 1 + 4 + 9 = 14; the plane forms leave one out, such as z for xy: 1 +
    // 4 = 5.
    EXPECT_FLOAT_EQ(v.length2(), 14.0f);
    EXPECT_FLOAT_EQ(v.length_xy2(), 5.0f);
    EXPECT_FLOAT_EQ(v.length_yz2(), 13.0f);
    EXPECT_FLOAT_EQ(v.length_zx2(), 10.0f);
    const vector w(3, 4, 12);
    EXPECT_FLOAT_EQ(w.length(), 13.0f);
    EXPECT_FLOAT_EQ(w.length_xy(), 5.0f);
    EXPECT_FLOAT_EQ(vector(0, 5, 12).length_yz(), 13.0f);
    EXPECT_FLOAT_EQ(vector(4, 0, 3).length_zx(), 5.0f);
}

struct normalize_case {
    vector in;
    vector expected;
};
void PrintTo(const normalize_case& c, std::ostream* os) { *os << "(" << c.in << ")"; }

class vector_normalize : public ::testing::TestWithParam<normalize_case> {};

TEST_P(vector_normalize, scales_to_unit_length_and_leaves_zero_alone)
{
    vector v = GetParam().in;
    EXPECT_VECTOR_NEAR(v.get_normalized(), GetParam().expected);
    EXPECT_EQ(v, GetParam().in); // the copy form leaves the original
    v.normalize();
    EXPECT_VECTOR_NEAR(v, GetParam().expected);
}

// The last case is far below the 1e-12 limit of is_zero() and must still reach unit length, so
// normalize() cannot use is_zero() to detect a zero vector. Its square, about 1e-40, is also below
// the smallest normal float.
INSTANTIATE_TEST_SUITE_P(cases, vector_normalize, ::testing::Values(
    normalize_case{vector(0, 0, 0), vector(0, 0, 0)},
    normalize_case{vector(3, 0, 4), vector(0.6f, 0, 0.8f)},
    normalize_case{vector(0, -2, 0), vector(0, -1, 0)},
    normalize_case{vector(1e-20f, 0, 0), vector(1, 0, 0)}));

TEST(vector, dot_and_cross_products)
{
    const vector a(1, 2, 3), b(4, 5, 6);
    EXPECT_FLOAT_EQ(dot_product(a, b), 32.0f);
    EXPECT_FLOAT_EQ(a * b, 32.0f);
    // By components: 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6, 1 * 5 - 2 * 4 = -3.
    EXPECT_EQ(cross_product(a, b), vector(-3, 6, -3));
    // Right-handed.
    EXPECT_EQ(cross_product(vector::x_dir(), vector::y_dir()), vector::z_dir());
    EXPECT_EQ(cross_product(vector::y_dir(), vector::z_dir()), vector::x_dir());
    EXPECT_EQ(cross_product(vector::z_dir(), vector::x_dir()), vector::y_dir());
}

TEST(vector, arithmetic_operators)
{
    const vector a(1, 2, 3), b(4, 6, 8);
    EXPECT_EQ(a + b, vector(5, 8, 11));
    EXPECT_EQ(b - a, vector(3, 4, 5));
    EXPECT_EQ(-a, vector(-1, -2, -3));
    EXPECT_EQ(+a, a);
    EXPECT_EQ(a * 2.0f, vector(2, 4, 6));
    EXPECT_EQ(2.0f * a, vector(2, 4, 6));
    EXPECT_EQ(b / 2.0f, vector(2, 3, 4));
    vector c = a;
    c += b;
    EXPECT_EQ(c, vector(5, 8, 11));
    c -= a;
    EXPECT_EQ(c, b);
    c *= 0.5f;
    EXPECT_EQ(c, vector(2, 3, 4));
    c.set(7, 8, 9);
    EXPECT_EQ(c, vector(7, 8, 9));
}

TEST(vector, equality_is_exact)
{
    EXPECT_NE(vector(1, 2, 3), vector(1, 2, 3.0001f));
    EXPECT_TRUE(vector(1, 2, 3) != vector(1, 2.5f, 3));
    EXPECT_FALSE(vector(1, 2, 3) != vector(1, 2, 3));
}

TEST(vector, is_zero_below_1e_12)
{
    // The values lie a factor of ten either side of the limit, so float rounding cannot tip them
    // over.
    EXPECT_TRUE(vector(1e-13f, 0, -1e-13f).is_zero());
    EXPECT_FALSE(vector(0, 0, 1e-11f).is_zero());
    EXPECT_FALSE(vector(0, -1e-11f, 0).is_zero());
}

TEST(vector, indexing_reads_and_writes_x_y_z)
{
    vector v(1, 2, 3);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    v[1] = 7;
    EXPECT_EQ(v, vector(1, 7, 3));
}

TEST(vector, text_form_is_three_numbers_separated_by_single_blanks)
{
    std::ostringstream os;
    // A stream writes 6 significant digits by default, so 1.23456789 becomes 1.23457, and a vector
    // read back from its text may differ from the one written.
    os << vector(1, 2.5f, -3) << '|' << vector(1.23456789f, 0, 1e-7f);
    EXPECT_EQ(os.str(), "1 2.5 -3|1.23457 0 1e-07");
}

TEST(vector, reads_its_text_form_skipping_white_space)
{
    // The trailing 7 shows that reading stops after three numbers and that more input is no error.
    std::istringstream is("  1 2.5\n -3 7");
    vector v;
    is >> v;
    EXPECT_TRUE(is);
    EXPECT_EQ(v, vector(1, 2.5f, -3));
}

TEST(vector, reading_bad_text_fails_and_keeps_the_value)
{
    // The 1 parses before the x fails, yet x of the vector must stay 4: the target may change only
    // once all three numbers have been read.
    std::istringstream is("1 x 3");
    vector v(4, 5, 6);
    is >> v;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(v, vector(4, 5, 6));
}

} // namespace
} // namespace pelarn
