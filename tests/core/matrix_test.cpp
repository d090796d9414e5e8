/*
 * Checks the 4x4 float matrix against numbers worked out by hand: element order, arithmetic,
 * inversion, shape predicates, builders and text form. Points are column vectors, so in a product
 * the right operand acts first, and a builder call such as translate() acts after what the matrix
 * already holds. Single rules have plain tests, while the parameterised suites run one body over a
 * table of named cases built by small helper functions. Matrix equality is bitwise, so results
 * that rounding may disturb go through the NEAR macros.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/matrix.h"
#include "core/quaternion.h"
#include "core/value_test_helpers.h"

namespace pelarn {
namespace {

// Tables below are written row by row, as one reads a matrix.
matrix from_rows(const float (&e)[16])
{
    // Entry 4 * r + c is row r, column c: e[6] lands in m(1, 2). Writing through m(r, c) avoids
    // the sixteen-value constructor, which takes its values by columns.
    matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = e[4 * r + c];
    return m;
}

// Symmetric and its own inverse, with determinant -1. Its first two diagonal elements are zero, so
// elimination needs a row exchange at the very first step.
const matrix swap_xy = from_rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

// With its triple, a direction whose unit cosine rounds to 1.0000001 in float.
const vector tilted(0.1f, 2.96f, 1.3f);

TEST(matrix, default_is_the_identity)
{
    const matrix m;
    EXPECT_EQ(m, matrix::identity());
    EXPECT_EQ(m.determinant(), 1.0f);
    EXPECT_TRUE(m.is_regular());
    EXPECT_TRUE(m.is_affine());
    EXPECT_TRUE(m.is_linear());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(matrix::zero()(r, c), 0.0f);
}

TEST(matrix, sixteen_values_are_given_column_by_column_and_stored_row_by_row)
{
    // Counting from zero, argument k lands in row k % 4, column k / 4: the value 15 is argument 14
    // and so sits at (2, 3).
    const matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m(0, 0), 1.0f);
    EXPECT_EQ(m(1, 0), 2.0f);
    EXPECT_EQ(m(0, 1), 5.0f);
    EXPECT_EQ(m(2, 3), 15.0f);
    // data() shows the storage order: index 1 is element (0, 1), the fifth argument, and index 4
    // is element (1, 0), the second. Transposing exchanges the two.
    EXPECT_EQ(m.data()[1], 5.0f);
    EXPECT_EQ(m.data()[4], 2.0f);
    EXPECT_EQ(m.get_transposed().data()[1], 2.0f);
}

TEST(matrix, element_wise_and_scalar_arithmetic)
{
    // Small whole numbers and factors of two stay exact in float, which the bitwise comparisons
    // below depend on.
    const matrix a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const matrix b = a * 2.0f;
    EXPECT_EQ(b(2, 3), 30.0f);
    EXPECT_EQ(2.0f * a, b);
    EXPECT_EQ(a + a, b);
    EXPECT_EQ(b - a, a);
    EXPECT_EQ(b / 2.0f, a);
    EXPECT_EQ(+a, a);
    EXPECT_EQ((-a)(1, 2), -10.0f);
    matrix c = a;
    c += a;
    EXPECT_EQ(c, b);
    c -= a;
    EXPECT_EQ(c, a);
    c *= 4.0f;
    c /= 2.0f;
    EXPECT_EQ(c, b);
}

TEST(matrix, equality_compares_raw_bits)
{
    EXPECT_NE(-matrix::zero(), matrix::zero()); // -0 differs from 0
    matrix m;
    // A tolerant comparison would take 1e-30 for 0; this one must not.
    m(1, 2) = 1e-30f;
    EXPECT_NE(m, matrix::identity());
}

TEST(matrix, product_applies_the_right_operand_first)
{
    matrix t;
    t.translate(vector(1, 0, 0));
    matrix s;
    s.equally_scale(2);
    // t * s doubles (1, 1, 1) to (2, 2, 2) and then moves it to (3, 2, 2). s * t moves it to (2,
    // 1, 1) first and doubles that to (4, 2, 2).
    EXPECT_VECTOR_NEAR((t * s) * vector(1, 1, 1), vector(3, 2, 2));
    EXPECT_VECTOR_NEAR((s * t) * vector(1, 1, 1), vector(4, 2, 2));
    matrix m = t;
    m *= s;
    EXPECT_EQ(m, t * s);
    const matrix a = from_rows({1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2});
    const matrix b = from_rows({1, 0, 2, 0, 0, 1, 0, 3, 4, 0, 1, 0, 0, 2, 0, 1});
    // The first element is row 0 of a times column 0 of b: 1*1 + 2*0 + 3*4 + 4*0 = 13.
    EXPECT_EQ(a * b, from_rows({13, 10, 5, 10, 33, 22, 17, 26, 18, 22, 8, 26, 7, 5, 7, 5}));
}

TEST(matrix, point_transform_divides_by_w)
{
    matrix m;
    m.translate(vector(2, 4, 6));
    m(3, 3) = 2;
    EXPECT_EQ(m * vector(0, 0, 0), vector(1, 2, 3));
    m(3, 0) = 1;
    // The bottom row now gives w = 1*1 + 2 = 3, and the upper rows give (3, 4, 6), so the division
    // yields (1, 4/3, 2).
    EXPECT_EQ(m * vector(1, 0, 0), vector(1, 4.0f / 3, 2));
}

TEST(matrix, column_and_row_vectors)
{
    matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.column_vector(1), vector(5, 6, 7));
    EXPECT_EQ(m.row_vector(1), vector(2, 6, 10));
    m.set_column_vector(3, vector(-1, -2, -3));
    EXPECT_EQ(m.column_vector(3), vector(-1, -2, -3));
    EXPECT_EQ(m(3, 3), 16.0f); // the bottom element stays
    m.set_row_vector(0, vector(7, 7, 7));
    EXPECT_EQ(m.row_vector(0), vector(7, 7, 7));
    // This -1 is the x written into column 3 above, where 13 stood before.
    EXPECT_EQ(m(0, 3), -1.0f); // the last element stays
}

TEST(matrix, transpose_and_row_swap)
{
    const matrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const matrix t = m.get_transposed();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t(r, c), m(c, r));
    matrix s = m;
    s.swap_rows(0, 3);
    EXPECT_EQ(s(0, 1), m(3, 1));
    EXPECT_EQ(s(3, 3), m(0, 3));
    EXPECT_EQ(s(1, 2), m(1, 2));
}

TEST(matrix, linear_transform_ignores_translation_and_w)
{
    matrix m;
    m.rotate_xy(90);
    m.translate(vector(5, 5, 5));
    m(3, 0) = 7;
    EXPECT_VECTOR_NEAR(m.linear_transform(vector(1, 0, 0)), vector(0, 1, 0));
    const matrix n = from_rows({1, 0, 0, 9, 0, 2, 0, 8, 0, 0, 3, 7, 4, 5, 6, 1});
    // Only the upper left 3x3 block of n is turned: its column (0, 2, 0) becomes (-2, 0, 0). The
    // last column and bottom row of n pass through, and the translation and the 7 in m leave no
    // trace.
    const matrix r = m.linear_transform(n);
    EXPECT_VECTOR_NEAR(r.column_vector(0), vector(0, 1, 0));
    EXPECT_VECTOR_NEAR(r.column_vector(1), vector(-2, 0, 0));
    EXPECT_VECTOR_NEAR(r.column_vector(2), vector(0, 0, 3));
    EXPECT_EQ(r.column_vector(3), vector(9, 8, 7));
    EXPECT_EQ(r.row_vector(3), vector(4, 5, 6));
    EXPECT_EQ(r(3, 3), 1.0f);
}

// One named matrix for the two inversion suites. The singular suite expects exactly 0 and does not
// read the determinant field.
struct regularity_case {
    const char* what;
    matrix m;
    float determinant;
};
// GoogleTest finds this overload through the namespace of the argument, so it has to stay beside
// the struct. Without it a failure would show the case as raw bytes.
void PrintTo(const regularity_case& c, std::ostream* os) { *os << c.what; }

// The bottom right element stays 1, so the determinant is the cube of the ratio: 2 gives 8 and
// 0.001 gives 1e-9.
matrix scaled(float ratio)
{
    matrix m;
    m.equally_scale(ratio);
    return m;
}

// Clearing (3, 3) leaves the last column all zero, which makes the matrix singular. A point gets w
// = -z / 35, so z = -35 gives w = 1.
matrix projection_to_the_film()
{
    matrix m;
    m(2, 2) = -1;
    m(3, 2) = -1.0f / 35;
    m(3, 3) = 0;
    return m;
}

// A ratio of 0 wipes out the x column, and the x of a point cannot be recovered from the result.
matrix flattened_along_x()
{
    matrix m;
    m.scale(vector(1, 0, 0), 0);
    return m;
}

class matrix_regular : public ::testing::TestWithParam<regularity_case> {};

// Elimination with row exchanges: a zero on the diagonal does not make a regular
// matrix singular.
TEST_P(matrix_regular, determinant_and_inverse)
{
    const regularity_case& c = GetParam();
    // The tolerance is relative above 1 and absolute below: 72 may be off by 7.2e-4, and small
    // values by 1e-5. For the 1e-9 case it is therefore is_regular() and the two products below
    // that carry the check.
    EXPECT_NEAR(c.m.determinant(), c.determinant, 1e-5f * std::fmax(1.0f, std::fabs(c.determinant)));
    EXPECT_TRUE(c.m.is_regular());
    const matrix inverse = c.m.get_inverted();
    EXPECT_MATRIX_NEAR(inverse * c.m, matrix::identity());
    EXPECT_MATRIX_NEAR(c.m * inverse, matrix::identity());
    matrix m = c.m;
    m.invert();
    EXPECT_EQ(m, inverse);
}

// An exchange of two rows flips the sign, so swapping x and y gives -1, while the cyclic
// permutation amounts to two exchanges and gives 1. In the zero diagonal case the product 2 * 1 *
// 4 gives 8. The tiny pivot case has determinant 1e-5 * 1 - 1 * 1 = -0.99999; dividing by that
// pivot would bring in factors of 1e5 and cost float about five digits.
INSTANTIATE_TEST_SUITE_P(table, matrix_regular, ::testing::Values(
    regularity_case{"identity", matrix(), 1},
    regularity_case{"scale 2", scaled(2), 8},
    regularity_case{"scale 0.001", scaled(0.001f), 1e-9f},
    regularity_case{"exchange of x and y", swap_xy, -1},
    regularity_case{"quarter turn about z",
                    quaternion::from_rotation(90, vector(0, 0, 1)).to_rotation_matrix(), 1},
    regularity_case{"cyclic permutation", from_rows({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}), 1},
    regularity_case{"zero diagonal with translation",
                    from_rows({0, 0, 2, 1, 1, 0, 0, 3, 0, 4, 0, 0, 0, 0, 0, 1}), 8},
    regularity_case{"tiny leading pivot", from_rows({1e-5f, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
                    -0.99999f},
    regularity_case{"general", from_rows({1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2}), 72}));

// Kept apart from matrix_regular because these matrices have no inverse to multiply back with.
class matrix_singular : public ::testing::TestWithParam<regularity_case> {};

TEST_P(matrix_singular, determinant_is_zero_and_not_regular)
{
    EXPECT_EQ(GetParam().m.determinant(), 0.0f);
    EXPECT_FALSE(GetParam().m.is_regular());
}

// In the second case (2, 4, 6, 8) is twice (1, 2, 3, 4), so elimination leaves a row of exact
// zeros and no rounding remainder that could pass for a small determinant.
INSTANTIATE_TEST_SUITE_P(table, matrix_singular, ::testing::Values(
    regularity_case{"zero", matrix::zero(), 0},
    regularity_case{"two equal rows", from_rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1}), 0},
    regularity_case{"perspective projection", projection_to_the_film(), 0},
    regularity_case{"flattened along x", flattened_along_x(), 0}));

TEST(matrix, inverse_of_a_scale_is_the_reciprocal_scale)
{
    // The reciprocal of a power of two is exact. Since equality is bitwise, the zeros off the
    // diagonal must also come out as +0 and not -0.
    EXPECT_EQ(scaled(2).get_inverted(), scaled(0.5f));
}

TEST(matrix, inverse_of_the_xy_exchange_is_itself)
{
    EXPECT_EQ(swap_xy.get_inverted(), swap_xy);
}

TEST(matrix, quarter_turn_about_z_inverts_to_its_transpose)
{
    const matrix m = quaternion::from_rotation(90, vector(0, 0, 1)).to_rotation_matrix();
    // The cosine of a rounded quarter turn need not be exactly 0, so this stops the test if the
    // rotation no longer supplies the pivot it is meant to try.
    ASSERT_EQ(m(0, 0), 0.0f); // the case: a zero leading pivot
    EXPECT_MATRIX_NEAR(m.get_inverted(), m.get_transposed());
    EXPECT_VECTOR_NEAR(m.get_inverted() * vector(0, 1, 0), vector(1, 0, 0));
}

// In the table, affine goes with a bottom row of 0 0 0 1, and linear asks in addition for no
// translation.
struct shape_case {
    const char* what;
    matrix m;
    bool affine;
    bool linear;
};
void PrintTo(const shape_case& c, std::ostream* os) { *os << c.what; }

class matrix_shape : public ::testing::TestWithParam<shape_case> {};

TEST_P(matrix_shape, affine_and_linear)
{
    EXPECT_EQ(GetParam().m.is_affine(), GetParam().affine);
    EXPECT_EQ(GetParam().m.is_linear(), GetParam().linear);
}

matrix translated(const vector& v)
{
    matrix m;
    m.translate(v);
    return m;
}

matrix with_element(int r, int c, float value)
{
    matrix m;
    m(r, c) = value;
    return m;
}

// The tolerance shows on both sides: a translation of 1e-13 counts as none, while 1e-6 in the
// bottom row already ends both properties.
INSTANTIATE_TEST_SUITE_P(table, matrix_shape, ::testing::Values(
    shape_case{"identity", matrix(), true, true},
    shape_case{"translation", translated(vector(0, 0, 1)), true, false},
    shape_case{"translation within tolerance", translated(vector(1e-13f, 0, 0)), true, true},
    shape_case{"bottom row touched", with_element(3, 1, 1e-6f), false, false},
    shape_case{"w scaled", with_element(3, 3, 2), false, false},
    shape_case{"perspective projection", projection_to_the_film(), false, false}));

TEST(matrix, translation_and_linear_components)
{
    matrix m;
    m.rotate_xy(30);
    m.translate(vector(1, 2, 3));
    m(3, 0) = 5;
    const matrix t = m.translation_component();
    EXPECT_EQ(t.column_vector(3), vector(1, 2, 3));
    // linear_component() keeps the bottom row, so equality with the identity also shows that the 5
    // was not carried into the translation part.
    EXPECT_EQ(t.linear_component(), matrix::identity());
    const matrix l = m.linear_component();
    EXPECT_EQ(l.column_vector(3), vector(0, 0, 0));
    EXPECT_EQ(l.column_vector(0), m.column_vector(0));
    EXPECT_EQ(l(3, 0), 5.0f); // the bottom row is kept
}

TEST(matrix, normalize_columns)
{
    matrix m = from_rows({2, 0, 0, 7, 0, 0, 0, 8, 0, 0, 3, 9, 1, 1, 1, 1});
    m.normalize_columns();
    EXPECT_EQ(m.column_vector(0), vector(1, 0, 0));
    EXPECT_EQ(m.column_vector(1), vector(0, 0, 0)); // a zero column stays zero
    EXPECT_EQ(m.column_vector(2), vector(0, 0, 1));
    // The bottom elements of the first three columns are cleared here, whereas normalize_rows()
    // leaves the bottom row as it was.
    EXPECT_EQ(m.row_vector(3), vector(0, 0, 0));
    EXPECT_EQ(m.column_vector(3), vector(7, 8, 9));
    EXPECT_EQ(m(3, 3), 1.0f);
}

TEST(matrix, normalize_rows)
{
    matrix m = from_rows({3, 0, 4, 7, 0, 0, 0, 8, 0, 2, 0, 9, 1, 1, 1, 1});
    m.normalize_rows();
    // The length is taken over the first three elements, sqrt(9 + 16) = 5, and the 7 in the last
    // column is not divided by it.
    EXPECT_VECTOR_NEAR(m.row_vector(0), vector(0.6f, 0, 0.8f));
    EXPECT_EQ(m.row_vector(1), vector(0, 0, 0));
    EXPECT_EQ(m.row_vector(2), vector(0, 1, 0));
    EXPECT_EQ(m.column_vector(3), vector(7, 8, 9));
    EXPECT_EQ(m.row_vector(3), vector(1, 1, 1));
}

struct builder_case {
    const char* what;
    matrix m;
    vector point;
    vector expected;
};
void PrintTo(const builder_case& c, std::ostream* os) { *os << c.what; }

class matrix_builder : public ::testing::TestWithParam<builder_case> {};

TEST_P(matrix_builder, maps_the_point)
{
    EXPECT_VECTOR_NEAR(GetParam().m * GetParam().point, GetParam().expected);
}

// Runs builder calls on a fresh identity inside a table entry. The matrix goes in by reference
// because the builders change it in place, which is also why the lambdas can chain them.
template <class Build>
matrix built(Build build)
{
    matrix m;
    build(m);
    return m;
}

// Order matters: rotating (1, 0, 0) and then translating gives (0, 1, 0), then (1, 1, 0), while
// translating the origin first gives (1, 0, 0), then (0, 1, 0). The _at forms work on the offset
// from the centre: scale_at takes (2, 0, 0), which lies 1 from (1, 0, 0), to distance 2 and so to
// (3, 0, 0). With a zero axis only the cosine term is left, and cos 60 = 0.5 halves the point.
INSTANTIATE_TEST_SUITE_P(table, matrix_builder, ::testing::Values(
    builder_case{"translate", built([](matrix& m) { m.translate(vector(1, 2, 3)); }), vector(0, 0, 0),
                 vector(1, 2, 3)},
    builder_case{"rotate_xy", built([](matrix& m) { m.rotate_xy(90); }), vector(1, 0, 0), vector(0, 1, 0)},
    builder_case{"rotate_xy then translate",
                 built([](matrix& m) { m.rotate_xy(90).translate(vector(1, 0, 0)); }), vector(1, 0, 0),
                 vector(1, 1, 0)},
    builder_case{"translate then rotate_xy: the rotation acts last",
                 built([](matrix& m) { m.translate(vector(1, 0, 0)).rotate_xy(90); }), vector(0, 0, 0),
                 vector(0, 1, 0)},
    builder_case{"rotate_yz", built([](matrix& m) { m.rotate_yz(90); }), vector(0, 1, 0), vector(0, 0, 1)},
    builder_case{"rotate_zx", built([](matrix& m) { m.rotate_zx(90); }), vector(0, 0, 1), vector(1, 0, 0)},
    builder_case{"rotate about an unnormalised axis", built([](matrix& m) { m.rotate(vector(1, 1, 1), 120); }),
                 vector(1, 0, 0), vector(0, 1, 0)},
    builder_case{"rotate about a zero axis scales by the cosine",
                 built([](matrix& m) { m.rotate(vector(0, 0, 0), 60); }), vector(2, 4, 6), vector(1, 2, 3)},
    builder_case{"rotate_at", built([](matrix& m) { m.rotate_at(vector(0, 0, 1), 90, vector(1, 0, 0)); }),
                 vector(2, 0, 0), vector(1, 1, 0)},
    builder_case{"rotate_xy_at keeps its centre", built([](matrix& m) { m.rotate_xy_at(90, vector(1, 0, 0)); }),
                 vector(1, 0, 0), vector(1, 0, 0)},
    builder_case{"rotate_yz_at", built([](matrix& m) { m.rotate_yz_at(90, vector(0, 1, 0)); }),
                 vector(0, 2, 0), vector(0, 1, 1)},
    builder_case{"rotate_zx_at", built([](matrix& m) { m.rotate_zx_at(90, vector(0, 0, 1)); }),
                 vector(0, 0, 2), vector(1, 0, 1)},
    builder_case{"scale along x", built([](matrix& m) { m.scale(vector(1, 0, 0), 3); }), vector(1, 1, 1),
                 vector(3, 1, 1)},
    builder_case{"scale along a diagonal stretches it",
                 built([](matrix& m) { m.scale(vector(1, 1, 0), 2); }), vector(1, 1, 0), vector(2, 2, 0)},
    builder_case{"scale along a diagonal keeps the crossing direction",
                 built([](matrix& m) { m.scale(vector(1, 1, 0), 2); }), vector(1, -1, 5), vector(1, -1, 5)},
    builder_case{"scale_at", built([](matrix& m) { m.scale_at(vector(1, 0, 0), 2, vector(1, 0, 0)); }),
                 vector(2, 0, 0), vector(3, 0, 0)},
    builder_case{"equally_scale", built([](matrix& m) { m.equally_scale(2); }), vector(1, 2, 3), vector(2, 4, 6)},
    builder_case{"equally_scale_at", built([](matrix& m) { m.equally_scale_at(2, vector(1, 1, 1)); }),
                 vector(2, 2, 2), vector(3, 3, 3)},
    builder_case{"look_at puts the focus ahead", built([](matrix& m) {
                     // The viewer looks along -z in its own frame, so a focus 5 units away lands
                     // at z = -5.
                     m.look_at(vector(0, 0, 5), vector(0, 0, 0), vector(0, 1, 0)); }),
                 vector(0, 0, 0), vector(0, 0, -5)},
    builder_case{"look_at from the side", built([](matrix& m) {
                     // The point lies one unit above the focus and ten units ahead of the eye,
                     // hence y = 1 and z = -10.
                     m.look_at(vector(10, 0, 0), vector(0, 0, 0), vector(0, 1, 0)); }),
                 vector(0, 1, 0), vector(0, 1, -10)},
    builder_case{"look_at with a tilted up", built([](matrix& m) {
                     // With x as the up direction, a point one x step from the eye comes out one
                     // unit up, at (0, 1, 0).
                     m.look_at(vector(0, 0, 5), vector(0, 0, 0), vector(1, 0, 0)); }),
                 vector(1, 0, 5), vector(0, 1, 0)},
    builder_case{"look_at acts after the matrix", built([](matrix& m) {
                     // The origin moves to (0, 0, 1) first, which leaves it 4 units ahead of the
                     // eye instead of 5.
                     m.translate(vector(0, 0, 1)).look_at(vector(0, 0, 5), vector(0, 0, 0), vector(0, 1, 0)); }),
                 vector(0, 0, 0), vector(0, 0, -4)},
    builder_case{"transform_of", built([](matrix& m) { m.transform_of(vector(1, 0, 0), vector(0, 2, 0)); }),
                 vector(1, 0, 0), vector(0, 2, 0)},
    builder_case{"transform_of opposite directions",
                 built([](matrix& m) { m.transform_of(vector(1, 0, 0), vector(-3, 0, 0)); }), vector(1, 0, 0),
                 vector(-3, 0, 0)},
    builder_case{"transform_of parallel directions",
                 built([](matrix& m) { m.transform_of(tilted, tilted * 3.0f); }), tilted, tilted * 3.0f}));

TEST(matrix, look_at_from_the_origin_along_minus_z_is_the_identity)
{
    matrix m;
    m.look_at(vector(0, 0, 0), vector(0, 0, -1), vector(0, 1, 0));
    EXPECT_MATRIX_NEAR(m, matrix::identity());
}

TEST(matrix, look_at_is_a_rigid_motion)
{
    matrix m;
    m.look_at(vector(1000, 1000, 1000), vector(0, 0, 0), vector(0, 1, 0));
    EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);
    // Near 1000 neighbouring floats are about 6e-5 apart, and the rotated eye has to cancel
    // against the translation, so the tolerance is wider than elsewhere.
    EXPECT_VECTOR_WITHIN(m * vector(1000, 1000, 1000), vector(0, 0, 0), 1e-2f);
    EXPECT_VECTOR_WITHIN(m * vector(0, 0, 0), vector(0, 0, -std::sqrt(3.0f) * 1000), 1e-2f);
}

TEST(matrix, transform_of_parallel_directions_only_scales)
{
    matrix m;
    m.transform_of(tilted, tilted * 3.0f);
    // The cosine of this pair can round to just above 1, where an arc cosine or the root of 1 - c
    // * c gives NaN. One such element would spoil the matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m.data()[i]));
    // The cross product is perpendicular to tilted, so it must keep its length: the factor 3
    // applies along the direction only.
    const vector across = cross_product(tilted, vector(1, 0, 0));
    EXPECT_VECTOR_NEAR(m * across, across);
}

TEST(matrix, text_form_lists_columns_each_value_followed_by_a_blank)
{
    std::ostringstream os;
    os << matrix::identity() << '|' << translated(vector(1, 2.5f, 3));
    EXPECT_EQ(os.str(), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 |1 0 0 0 0 1 0 0 0 0 1 0 1 2.5 3 1 ");
}

TEST(matrix, reads_its_text_form)
{
    // Sixteen different values, so that a mix-up of rows and columns between writing and reading
    // would show.
    const matrix m = from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::ostringstream os;
    os << m;
    std::istringstream is(os.str());
    matrix r;
    is >> r;
    EXPECT_TRUE(is);
    EXPECT_EQ(r, m);
}

TEST(matrix, reading_too_few_numbers_fails_and_keeps_the_value)
{
    // Fifteen numbers, one short. The target keeps its scale of 3, so a read has to collect all
    // sixteen values before it changes the matrix.
    std::istringstream is("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0");
    matrix r = scaled(3);
    is >> r;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(r, scaled(3));
}

} // namespace
} // namespace pelarn
