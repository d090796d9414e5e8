#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

// One row of a table of results. The rows pin down rules that differ between types with the same
// method names: normalize() scales a vector to length 1 and leaves the zero vector as it is, keeps
// the fractional part of a uv (1.25 gives 0.25, -0.25 gives 0.75), clamps a color to 0..1, and
// turns each nonzero component of a byte_color into 1.
struct value_case {
    // Has to be a single Python expression, as it becomes the body of a lambda. A call made for
    // its effect therefore sits in a tuple, which Python evaluates from left to right, and an
    // index picks the part to compare: (v.normalize(), v)[1] changes v first and then yields it.
    const char* expression;
    // Compared character by character, so number formatting counts. Components of a vector show
    // six significant digits (1/3 is 0.333333, 123456789 is 1.23457e+08), while a plain Python
    // float shows as 5.0. A text result keeps its quotes. Rounded rotations can read -0.0, because
    // the cosine of 90 degrees in floating point is a tiny number that may be negative and round()
    // keeps its sign.
    const char* expected_repr;
};

// Evaluated with "import pelarn" and, for brevity, P = pelarn.
const std::vector<value_case> value_cases = {
    // vector
    {"list(P.vector(1, 2, 3))", "[1.0, 2.0, 3.0]"},
    {"P.vector(1, 0, 0) * P.vector(0, 1, 0)", "0.0"},
    {"P.vector(1, 2, 3) * 2", "pelarn.vector(2, 4, 6)"},
    {"2 * P.vector(1, 2, 3)", "pelarn.vector(2, 4, 6)"},
    {"P.vector(2, 4, 6) / 2", "pelarn.vector(1, 2, 3)"},
    {"P.vector(1, -1, 2) / 0", "pelarn.vector(inf, -inf, inf)"},
    {"P.vector(x=1, y=2, z=3) - P.vector(other=P.vector(1, 1, 1))", "pelarn.vector(0, 1, 2)"},
    {"-P.vector(1, -2, 0.5) + +P.vector(1, 1, 1)", "pelarn.vector(0, 3, 0.5)"},
    {"P.vector(1, 2.5, 3)", "pelarn.vector(1, 2.5, 3)"},
    {"str(P.vector(1, 2.5, 3))", "'(1, 2.5, 3)'"},
    {"P.vector(1.0 / 3, 0, 0)", "pelarn.vector(0.333333, 0, 0)"},
    {"P.vector(123456789, 1e-5, 0.0001)", "pelarn.vector(1.23457e+08, 1e-05, 0.0001)"},
    {"P.vector.cross_product(P.vector.x_dir, P.vector.y_dir) == P.vector.z_dir", "True"},
    {"P.vector.dot_product(P.vector(1, 2, 3), P.vector(4, 5, 6))", "32.0"},
    {"P.vector(3, 4, 0).length", "5.0"},
    {"P.vector(1, 2, 3).length_zx2", "10.0"},
    {"P.vector(3, 4, 12).length_xy", "5.0"},
    {"P.vector(0, 3, 4).get_normalized()", "pelarn.vector(0, 0.6, 0.8)"},
    {"(lambda v: (v.normalize(), v)[1])(P.vector())", "pelarn.vector(0, 0, 0)"},
    {"(lambda v: (v.set(7, 8, 9), v)[1])(P.vector())", "pelarn.vector(7, 8, 9)"},
    {"(lambda v: (v.__setitem__(1, 5), v)[1])(P.vector())", "pelarn.vector(0, 5, 0)"},
    {"(lambda z: (setattr(z, 'x', 5), P.vector.zero)[1])(P.vector.zero)", "pelarn.vector(0, 0, 0)"},
    {"P.vector(0.1, 0, 0) == P.vector(0.1, 0, 0)", "True"},
    {"P.vector(0, 0, 0) != P.vector(0, 0, 1e-30)", "True"},
    {"P.vector(1, 2, 3) == None", "False"},
    // uv
    {"P.uv(1.25, -0.25).get_normalized()", "pelarn.uv(0.25, 0.75)"},
    {"(lambda t: (t.normalize(), t)[1])(P.uv(1, 0))", "pelarn.uv(0, 0)"},
    {"-P.uv(1, 2)", "pelarn.uv(-1, -2)"},
    {"P.uv(6, 8) / P.uv(2, 4)", "pelarn.uv(3, 2)"},
    {"P.uv(1, 2) * P.uv(3, 4) + P.uv(1, 1) * 2 - 0.5 * P.uv(2, 2)", "pelarn.uv(4, 9)"},
    {"P.uv(1, 2) / 4", "pelarn.uv(0.25, 0.5)"},
    {"P.uv.dot_product(a=P.uv(1, 2), b=P.uv(3, 4))", "11.0"},
    {"(P.uv(u=1, v=2)[0], P.uv(1, 2)[1], str(P.uv(1, 2)))", "(1.0, 2.0, '(1, 2)')"},
    {"(lambda t: (t.set(v=3, u=4), t)[1])(P.uv())", "pelarn.uv(4, 3)"},
    {"P.uv.v_dir", "pelarn.uv(0, 1)"},
    // color
    {"(lambda c: (c.normalize(), c)[1])(P.color(2, -1, 0.5))", "pelarn.color(1, 0, 0.5)"},
    {"P.color.gray", "pelarn.color(0.5, 0.5, 0.5)"},
    {"P.color.purple", "pelarn.color(1, 0, 1)"},
    {"P.color(1, 2, 3) * P.color(2, 2, 2) / P.color(1, 2, 4)", "pelarn.color(2, 2, 1.5)"},
    {"-P.color(1, 0, 0) + P.color(r=1, g=1, b=1) * 0.5", "pelarn.color(-0.5, 0.5, 0.5)"},
    {"str(P.color(0.25, 1, 0))", "'(0.25, 1, 0)'"},
    {"P.color(1, 1, 1) / 0", "pelarn.color(inf, inf, inf)"},
    // byte_color
    {"P.byte_color(200, 100, 50) + P.byte_color(100, 200, 250)", "pelarn.byte_color(44, 44, 44)"},
    {"P.byte_color(10, 20, 30) - P.byte_color(20, 20, 20)", "pelarn.byte_color(246, 0, 10)"},
    {"P.byte_color(200, 0, 0) * 2.0", "pelarn.byte_color(144, 0, 0)"},
    {"P.byte_color(10, 20, 30) * 1.5", "pelarn.byte_color(15, 30, 45)"},
    {"0.5 * P.byte_color(11, 20, 31)", "pelarn.byte_color(5, 10, 15)"},
    {"P.byte_color(10, 20, 30) * -1.5", "pelarn.byte_color(241, 226, 211)"},
    {"P.byte_color(10, 20, 30) * P.byte_color(30, 2, 1)", "pelarn.byte_color(44, 40, 30)"},
    {"P.byte_color(100, 50, 7) / 2", "pelarn.byte_color(50, 25, 3)"},
    {"P.byte_color(100, 50, 7) // 2", "pelarn.byte_color(50, 25, 3)"},
    {"P.byte_color(100, 50, 7) / P.byte_color(3, 5, 7)", "pelarn.byte_color(33, 10, 1)"},
    {"(lambda c: (c.normalize(), c)[1])(P.byte_color(255, 2, 0))", "pelarn.byte_color(1, 1, 0)"},
    {"-P.byte_color(1, 0, 255)", "pelarn.byte_color(255, 0, 1)"},
    {"(lambda c: (c.__setitem__(0, 300), c.r)[1])(P.byte_color())", "44"},
    {"P.byte_color(256, -1, 300)", "pelarn.byte_color(0, 255, 44)"},
    {"P.byte_color(2**70 + 3, -(2**70) - 1, 0)", "pelarn.byte_color(3, 255, 0)"},
    {"str(P.byte_color(1, 2, 3))", "'(1, 2, 3)'"},
    {"(P.byte_color.gray, P.byte_color(r=1, g=2, b=3)[2])", "(pelarn.byte_color(128, 128, 128), 3)"},
    // matrix
    {"(P.matrix()[0, 0], P.matrix()[0, 1], P.matrix()[[3, 3]])", "(1.0, 0.0, 1.0)"},
    {"(lambda m: (m.translate(P.vector(1, 2, 3)), m * P.vector(0, 0, 0))[1])(P.matrix())", "pelarn.vector(1, 2, 3)"},
    {"(lambda m: (m.rotate_xy(90), tuple(round(c, 6) for c in m * P.vector(1, 0, 0)))[1])(P.matrix())", "(-0.0, 1.0, 0.0)"},
    {"(lambda m: (m.rotate_yz(90), tuple(round(c, 6) for c in m * P.vector(0, 1, 0)))[1])(P.matrix())", "(0.0, -0.0, 1.0)"},
    {"(lambda m: (m.rotate_zx(90), tuple(round(c, 6) for c in m * P.vector(0, 0, 1)))[1])(P.matrix())", "(1.0, 0.0, -0.0)"},
    {"(lambda m: (m.translate(v=P.vector(1, 0, 0)), m.rotate_xy(angle=90), tuple(round(c, 6) for c in m * P.vector()))[2])(P.matrix())", "(-0.0, 1.0, 0.0)"},
    {"(lambda m: (m.equally_scale_at(2, P.vector(1, 1, 1)), m * P.vector(1, 1, 1), m * P.vector(2, 1, 1))[1:])(P.matrix())", "(pelarn.vector(1, 1, 1), pelarn.vector(3, 1, 1))"},
    {"(lambda m: (m.rotate_xy_at(90, P.vector(1, 0, 0)), tuple(round(c, 5) for c in m * P.vector(2, 0, 0)))[1])(P.matrix())", "(1.0, 1.0, 0.0)"},
    {"(lambda m: (m.scale(dir=P.vector(0, 0, 2), ratio=3), m * P.vector(1, 1, 1))[1])(P.matrix())", "pelarn.vector(1, 1, 3)"},
    {"P.matrix().determinant", "1.0"},
    {"(lambda m: (m.row_vector(0, P.vector(0, 1, 0)), m.row_vector(1, P.vector(1, 0, 0)), m.determinant, m.is_regular)[2:])(P.matrix())", "(-1.0, True)"},
    {"(lambda m: (m.__setitem__((0, 0), float('nan')), m.is_regular)[1])(P.matrix())", "False"},
    {"(lambda m: (m.rotate(P.vector(1, 2, 3), 40), m.translate(P.vector(1, 2, 3)), max(abs((m * m.get_inverted())[i, j] - P.matrix()[i, j]) for i in range(4) for j in range(4)) < 1e-5)[2])(P.matrix())", "True"},
    {"__import__('math').isfinite(P.matrix.zero.get_inverted()[0, 0])", "False"},
    {"(P.matrix().is_affine, P.matrix().is_linear)", "(True, True)"},
    {"(lambda m: (m.translate(P.vector(1, 0, 0)), m.is_affine, m.is_linear)[1:])(P.matrix())", "(True, False)"},
    {"(lambda m: (m.__setitem__((3, 0), 1), m.is_affine)[1])(P.matrix())", "False"},
    {"(lambda m: (m.__setitem__((3, 1), 5), m.normalize_columns(), (m[3, 0], m[3, 1], m[3, 2], m[3, 3]))[2])(P.matrix())", "(0.0, 0.0, 0.0, 1.0)"},
    {"P.matrix().row_vector(i=1)", "pelarn.vector(0, 1, 0)"},
    {"(lambda m: (m.column_vector(j=2, vec=P.vector(1, 2, 3)), m.column_vector(2), m[3, 2])[1:])(P.matrix())", "(pelarn.vector(1, 2, 3), 0.0)"},
    {"(lambda m: (m.column_vector(1, P.vector(4, 5, 6)), (m[0, 1], m[1, 1], m[2, 1]))[1])(P.matrix())", "(4.0, 5.0, 6.0)"},
    {"P.matrix.zero == -P.matrix.zero", "False"},
    {"(P.matrix() * 2 / 4)[1, 1]", "0.5"},
    {"(P.matrix() + P.matrix() - 3 * P.matrix())[2, 2]", "-1.0"},
    {"(lambda m: (m.translate(P.vector(1, 2, 3)), m.linear_transform(P.vector(1, 1, 1)), m.translation_component[0, 3], m.linear_component[0, 3])[1:])(P.matrix())", "(pelarn.vector(1, 1, 1), 1.0, 0.0)"},
    // quaternion
    {"P.quaternion(1, 2, 3, 4)", "pelarn.quaternion(1, 2, 3, 4)"},
    {"str(P.quaternion(1, 2, 3, 4))", "'(1, 2, 3, 4)'"},
    {"(P.quaternion(), P.quaternion(P.vector(1, 2, 3)), P.quaternion(w=5, v=P.vector(1, 2, 3)))", "(pelarn.quaternion(0, 0, 0, 0), pelarn.quaternion(0, 1, 2, 3), pelarn.quaternion(5, 1, 2, 3))"},
    {"tuple(round(c, 6) for c in P.quaternion.from_rotation(90, P.vector(0, 0, 1)).rotate(P.vector(1, 0, 0)))", "(0.0, 1.0, 0.0)"},
    {"(lambda q: (round(q.w, 6), q.x, q.y, q.z))(P.quaternion.from_rotation(180, P.vector(0, 0, 2)))", "(-0.0, 0.0, 0.0, 2.0)"},
    {"P.quaternion(2, 0, 0, 0).to_rotation_matrix() == P.matrix.identity", "True"},
    {"P.quaternion.from_rotation_matrix(P.matrix())", "pelarn.quaternion(1, 0, 0, 0)"},
    {"(lambda m: (m.rotate_yz(180), tuple(round(abs(c), 5) for c in (lambda q: (q.w, q.x, q.y, q.z))(P.quaternion.from_rotation_matrix(m))))[1])(P.matrix())", "(0.0, 1.0, 0.0, 0.0)"},
    {"(lambda q: (setattr(q.v, 'x', 9), q)[1])(P.quaternion(1, 2, 3, 4))", "pelarn.quaternion(1, 9, 3, 4)"},
    {"(P.quaternion(1, 2, 3, 4).abs2, P.quaternion(1, 2, 3, 4).conjugate)", "(30.0, pelarn.quaternion(1, -2, -3, -4))"},
    {"P.quaternion(0, 1, 0, 0) * P.quaternion(0, 0, 1, 0)", "pelarn.quaternion(0, 0, 0, 1)"},
    {"(lambda q: tuple(round(c, 6) for c in (q.w, q.x, q.y, q.z)))(P.quaternion(1, 2, 3, 4) / P.quaternion(1, 2, 3, 4))", "(1.0, 0.0, 0.0, 0.0)"},
    {"P.quaternion(1, 2, 3, 4) * 2 - P.quaternion(1, 1, 1, 1) + -P.quaternion(1, 0, 0, 0) / 2", "pelarn.quaternion(0.5, 3, 5, 7)"},
    {"P.quaternion.dot_product(p=P.quaternion(1, 2, 3, 4), q=P.quaternion(1, 1, 1, 1))", "10.0"},
    {"(lambda p, q: (P.quaternion.slerp(p, q, 0) == p, P.quaternion.slerp(p, q, 1) == q))(P.quaternion.from_rotation(30, P.vector(0, 1, 0)), P.quaternion.from_rotation(120, P.vector(0, 1, 0)))", "(True, True)"},
    {"(lambda q: tuple(round(abs(c), 5) for c in (q.w, q.x, q.y, q.z)))(P.quaternion.slerp(P.quaternion.identity, P.quaternion.from_rotation(90, P.vector(0, 0, 1)), 0.5) - P.quaternion.from_rotation(45, P.vector(0, 0, 1)))", "(0.0, 0.0, 0.0, 0.0)"},
    {"P.quaternion.from_vector(P.vector(1, 2, 3)) == P.quaternion(0, 1, 2, 3)", "True"},
    // joint_transform
    {"(lambda t: (t.translation, t.rotation, t.scale, t.matrix == P.matrix()))(P.joint_transform())", "(pelarn.vector(0, 0, 0), pelarn.quaternion(1, 0, 0, 0), pelarn.vector(1, 1, 1), True)"},
    {"(lambda t: (t.matrix * P.vector(1, 0, 0), t.translation_matrix * P.vector()))(P.joint_transform(P.vector(1, 2, 3), P.quaternion.identity, P.vector(2, 2, 2)))", "(pelarn.vector(3, 2, 3), pelarn.vector(1, 2, 3))"},
    {"(lambda a, b: ((a * b).translation, (a * b).scale))(P.joint_transform(translation=P.vector(), rotation=P.quaternion.identity, scale=P.vector(2, 2, 2)), P.joint_transform(P.vector(1, 0, 0), P.quaternion.identity, P.vector(3, 4, 5)))", "(pelarn.vector(2, 0, 0), pelarn.vector(3, 4, 5))"},
    {"(lambda t: (setattr(t.translation, 'x', 4), t.translation, t == P.joint_transform())[1:])(P.joint_transform())", "(pelarn.vector(4, 0, 0), False)"},
    {"P.joint_transform(other=P.joint_transform()) == P.joint_transform()", "True"},
};

class value_classes_test : public script_test {};

TEST_F(value_classes_test, arithmetic_and_text_forms)
{
    // The byte_color rows wrap modulo 256 where a result leaves 0..255: 200 + 100 = 300 gives 44,
    // 10 - 20 gives 246 and 10 * -1.5 = -15 gives 241. Fractions are cut off before that, so 0.5 *
    // 11 = 5.5 gives 5. For joint_transform, a * b passes the translation of b through a, (1, 0,
    // 0) scaled by 2 being (2, 0, 0), but takes the scale of b alone.
    for (const value_case& c : value_cases) {
        // All rows share one EXPECT line, so the trace is what tells which expression failed.
        // EXPECT rather than ASSERT lets the rows after a failure run too.
        SCOPED_TRACE(c.expression);
        // Calling a lambda with __import__('pelarn') binds P without an import statement, which
        // could not be part of an expression.
        EXPECT_EQ(repr("(lambda P: " + std::string(c.expression) + ")(__import__('pelarn'))"), c.expected_repr);
    }
}

// A class whose objects stand for an integer (through __index__), as numpy's do.
const char* const index_class =
    "type('I', (), {'__init__': lambda s, n: setattr(s, 'n', n), '__index__': lambda s: s.n})";

// Every integer parameter of byte_color takes what the other integer parameters take:
// an int, a bool or an object with __index__.
TEST_F(value_classes_test, byte_color_takes_an_object_that_stands_for_an_integer)
{
    // The constructor and item assignment wrap, so I(300) is 44, I(-1) is 255, I(2**70 + 3) is 3
    // and I(-2) is 254. set() and the r, g, b attributes refuse anything outside 0..255 instead,
    // as error_cases shows, which is why their rows here stay within the range. True counts as 1.
    // In the last row index 3 skips the results of three setattr calls and yields c.
    const value_case cases[] = {
        {"P.byte_color(I(300), I(-1), I(2**70 + 3))", "pelarn.byte_color(44, 255, 3)"},
        {"(lambda c: (c.__setitem__(1, I(-2)), c)[1])(P.byte_color())", "pelarn.byte_color(0, 254, 0)"},
        {"(lambda c: (c.set(I(1), I(2), I(255)), c)[1])(P.byte_color())", "pelarn.byte_color(1, 2, 255)"},
        {"(lambda c: (setattr(c, 'r', I(7)), setattr(c, 'g', True), setattr(c, 'b', I(0)), c)[3])(P.byte_color())",
         "pelarn.byte_color(7, 1, 0)"},
    };
    for (const value_case& c : cases) {
        SCOPED_TRACE(c.expression);
        // index_class is the source text of a type(...) call, so passing it as the second argument
        // creates the class while the expression is evaluated and binds it to I.
        EXPECT_EQ(repr("(lambda P, I: " + std::string(c.expression) + ")(__import__('pelarn'), " + index_class + ")"),
                  c.expected_repr);
    }
}

// One row of the table of failures, matched by exception type and by the end of the message.
struct error_case {
    const char* statement;
    // The bare exception name as it stands before the first colon of the raised text. It is
    // compared whole, so a base class of the raised exception would not match.
    const char* type;
    const char* message_end;  // empty: any message
};

// Several rows mark a contrast with value_cases. An index of -1 is an error here and does not
// count from the end as in a Python list. Dividing a vector by 0 gives inf, but a byte_color has
// no infinity to give, so it raises ZeroDivisionError. byte_color(256, -1, 300) wraps to (0, 255,
// 44), while set(256, 0, 0) raises OverflowError. A float is refused as a component even when
// whole, such as 1.0, though it is accepted as a factor if finite.
const std::vector<error_case> error_cases = {
    {"P.vector(1, 2, 3)[-1]", "IndexError", "invalid item index for vector"},
    {"P.vector(1, 2, 3)[3] = 1", "IndexError", "invalid item index for vector"},
    {"P.uv()[2]", "IndexError", "invalid item index for uv"},
    {"P.color()[3] = 1", "IndexError", "invalid item index for color"},
    {"P.byte_color()[-1]", "IndexError", "invalid item index for byte_color"},
    {"P.matrix()[4, 0]", "IndexError", "invalid index for matrix"},
    {"P.matrix()[0, -1] = 2", "IndexError", "invalid index for matrix"},
    {"P.matrix().column_vector(4)", "IndexError", "invalid index for matrix"},
    {"P.matrix()[0, 'a']", "TypeError", ""},
    {"P.matrix()[3]", "TypeError", ""},
    {"P.vector((1, 2, 3))", "TypeError", ""},
    {"P.vector() + 1", "TypeError", ""},
    {"P.color() * P.vector()", "TypeError", ""},
    {"P.uv(1, 2, 3)", "TypeError", ""},
    {"P.vector('a', 2, 3)", "TypeError", ""},
    {"P.vector(1, 2, 3) / P.vector(1, 1, 1)", "TypeError", ""},
    {"P.byte_color(1.5, 2, 3)", "TypeError", ""},
    {"P.byte_color().set(256, 0, 0)", "OverflowError", "256 is outside the range of the integer argument (0 to 255)"},
    {"setattr(P.byte_color(), 'r', -1)", "OverflowError", "-1 is outside the range of the integer argument (0 to 255)"},
    // An object that stands for an integer is refused by range, as an int is.
    {"P.byte_color().set(0, I(256), 0)", "OverflowError", "256 is outside the range of the integer argument (0 to 255)"},
    {"setattr(P.byte_color(), 'b', I(2**64))", "OverflowError", "outside the range of the integer argument (0 to 255)"},
    {"P.byte_color().set(0, 0, 1.0)", "TypeError", ""},
    // Numbers that are no integers, though each has __int__: as a float is.
    {"P.byte_color(__import__('decimal').Decimal('1.5'), 2, 3)", "TypeError", ""},
    {"P.byte_color()[0] = __import__('fractions').Fraction(3, 2)", "TypeError", ""},
    {"P.byte_color().set(0, __import__('decimal').Decimal(1), 0)", "TypeError", ""},
    {"P.byte_color(1, 2, 3) / 0", "ZeroDivisionError", "byte_color division by zero"},
    {"P.byte_color(1, 2, 3) // 0.0", "ZeroDivisionError", "byte_color division by zero"},
    {"P.byte_color(1, 2, 3) / P.byte_color(1, 0, 1)", "ZeroDivisionError", "byte_color division by zero"},
    {"P.byte_color(1, 2, 3) * float('inf')", "ValueError", "not a finite number"},
    {"setattr(P.vector, 'zero', P.vector())", "AttributeError", ""},
};

TEST_F(value_classes_test, errors)
{
    // The table is walked in one test, with each statement in the trace, so one wrong row does not
    // hide the others.
    for (const error_case& c : error_cases) {
        SCOPED_TRACE(c.statement);
        // Semicolons keep the setup and the statement on one line. That works because every
        // statement in the table is a simple one; a compound statement such as a for loop could
        // not follow a semicolon.
        const std::string raised =
            raised_by("P = __import__('pelarn'); I = " + std::string(index_class) + "; " + std::string(c.statement));
        // Cuts "IndexError: ..." down to "IndexError". Without a colon find() returns npos and
        // substr() keeps the whole text, so an exception that carries no message can still match.
        EXPECT_EQ(raised.substr(0, raised.find(':')), c.type) << raised;
        const std::string end = c.message_end;
        // Only the end is compared, since a message may open with a source file and line. The size
        // test has to come first: with a text shorter than the expected end, the unsigned
        // subtraction would wrap to a huge position and compare() would throw std::out_of_range.
        // An empty end matches any text, which is what the TypeError rows rely on.
        EXPECT_TRUE(raised.size() >= end.size() && raised.compare(raised.size() - end.size(), end.size(), end) == 0)
            << raised;
    }
}

// Covers set(), an attribute and an item assignment. The script swallows the expected exceptions,
// so the final print alone decides. Had the refused green value been stored after wrapping, it
// would read 0 for 256 or 44 for 300 instead of 2.
TEST_F(value_classes_test, refused_changes_leave_the_value_as_it_was)
{
    // print() uses the str form, which has no type name, so the byte_color and the vector both
    // read (1, 2, 3).
    EXPECT_EQ(run("import pelarn\n"
                  "c = pelarn.byte_color(1, 2, 3)\n"
                  "for change in (lambda: c.set(1, 256, 3), lambda: setattr(c, 'g', 300)):\n"
                  "    try:\n"
                  "        change()\n"
                  "    except OverflowError:\n"
                  "        pass\n"
                  "v = pelarn.vector(1, 2, 3)\n"
                  "try:\n"
                  "    v[5] = 0\n"
                  "except IndexError:\n"
                  "    pass\n"
                  "print(c, v)\n")
                  .out,
              "(1, 2, 3) (1, 2, 3)\n");
}

TEST_F(value_classes_test, error_texts_carry_the_source_file_and_line)
{
    const std::string raised = raised_by("import pelarn; pelarn.uv()[7]");
    // rfind() with position 0 can match only at the very start, which makes this a prefix test.
    // The prefix stops before the line number, so edits that shift lines in the named source do
    // not break the test.
    EXPECT_EQ(raised.rfind("IndexError: value_class_support.cpp:", 0), 0u) << raised;
}

} // namespace
} // namespace pelarn::test
