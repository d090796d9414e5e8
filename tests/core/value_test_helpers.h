// Comparisons and printers for the value types in tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "core/color.h"
#include "core/matrix.h"
#include "core/quaternion.h"
#include "core/screen_point.h"
#include "core/uv.h"
#include "core/vector.h"

namespace pelarn {

// Types without a text form of their own print readably, never as raw bytes.
inline void PrintTo(const byte_color& c, std::ostream* os)
{
    *os << "byte_color(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads sit in the namespace
// of the types and not in test.
inline void PrintTo(const uv& t, std::ostream* os) { *os << "uv(" << t.u << ", " << t.v << ")"; }
inline void PrintTo(const screen_point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace test {

// A pure translation, for placing models in tree and transform tests.
inline matrix translation(const vector& v)
{
    // The result is a pure translation only because a default matrix is the identity.
    matrix m;
    m.translate(v);
    return m;
}
inline matrix translation(float x, float y = 0.0f, float z = 0.0f) { return translation(vector(x, y, z)); }

// Float tolerance of results that went through a few trigonometric steps.
constexpr float near_tolerance = 1e-5f;

// The parameter order is fixed by EXPECT_PRED_FORMAT2: both expression texts, then both values.
// The tolerance grows with the length of b alone, so the expected value belongs second: a length
// of 1000 allows a distance of 0.01, while lengths up to 1 allow 1e-5.
inline ::testing::AssertionResult vectors_near(const char* a_expr, const char* b_expr, const vector& a,
                                               const vector& b)
{
    const float scale = std::fmax(1.0f, b.length());
    if ((a - b).length() <= near_tolerance * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a_expr << " = (" << a << ") is not near " << b_expr
                                         << " = (" << b << ")";
}

// Absolute: |a − b| ≤ tolerance, for positions far from the origin.
inline ::testing::AssertionResult vectors_within(const char* a_expr, const char* b_expr, const char*,
                                                 const vector& a, const vector& b, float tolerance)
{
    // Not scaled by length: at 1e6 from the origin vectors_near() would accept a distance of 10.
    // The unnamed parameter receives the text of the tolerance expression, which the macro passes
    // too.
    if ((a - b).length() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a_expr << " = (" << a << ") is farther than " << tolerance
                                         << " from " << b_expr << " = (" << b << ")";
}

// Each element has its own scale, so an expected 100 allows 0.001 and an expected 0 allows 1e-5.
// The negated <= makes a NaN count as a difference, which a plain > would let through. The first
// difference found, row by row, ends the check.
inline ::testing::AssertionResult matrices_near(const char* a_expr, const char* b_expr, const matrix& a,
                                                const matrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a(r, c) - b(r, c)) <= near_tolerance * std::fmax(1.0f, std::fabs(b(r, c)))))
                return ::testing::AssertionFailure()
                       << a_expr << " differs from " << b_expr << " at (" << r << ", " << c
                       << "):\n  " << a << "\n  " << b;
    return ::testing::AssertionSuccess();
}

// The tolerance is absolute, for w and for the vector part separately. The sign counts: q and -q
// differ here although they describe the same rotation.
inline ::testing::AssertionResult quaternions_near(const char* a_expr, const char* b_expr,
                                                   const quaternion& a, const quaternion& b)
{
    if (std::fabs(a.w - b.w) <= near_tolerance && (a.v - b.v).length() <= near_tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a_expr << " = (" << a << ") is not near " << b_expr
                                         << " = (" << b << ")";
}

} // namespace test
} // namespace pelarn

// The full qualification lets these macros work from any namespace.
#define EXPECT_VECTOR_NEAR(a, b) EXPECT_PRED_FORMAT2(::pelarn::test::vectors_near, a, b)
#define EXPECT_VECTOR_WITHIN(a, b, tolerance) \
    EXPECT_PRED_FORMAT3(::pelarn::test::vectors_within, a, b, tolerance)
#define EXPECT_MATRIX_NEAR(a, b) EXPECT_PRED_FORMAT2(::pelarn::test::matrices_near, a, b)
#define EXPECT_QUATERNION_NEAR(a, b) EXPECT_PRED_FORMAT2(::pelarn::test::quaternions_near, a, b)
