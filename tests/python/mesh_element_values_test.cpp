/*
 * Checks vertex, edge and face as plain Python values, with no mesh involved. Two tables drive
 * most of it: one pairs an expression with its repr, the other pairs a failing statement with its
 * error. Each error case runs twice, once to read the error and once to see that the values are
 * unchanged. The remaining tests cover constructor defaults, the tie between the angle count and
 * the valid corners, and what reversing a face moves.
 */
#include <gtest/gtest.h>

#include <string>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

class mesh_element_values_test : public script_test {};

// The expression refers to the module as P, and text is the exact repr expected.
struct text_case {
    const char* expression;
    const char* text;
};

class mesh_element_texts : public mesh_element_values_test, public ::testing::WithParamInterface<text_case> {};

TEST_P(mesh_element_texts, read_as_documented)
{
    // An expression cannot hold an import statement, so the module is passed in as the argument of
    // a lambda: P.edge(4, 5) becomes (lambda P: P.edge(4, 5))(__import__('pelarn_api')).
    EXPECT_EQ(repr(std::string("(lambda P: ") + GetParam().expression + ")(__import__('pelarn_api'))"),
              GetParam().text);
}

// Whole coordinates print without a decimal point, and large ones switch to an exponent, as 1e7
// gives 1e+07. A face made without arguments is a triangle whose three corners are all vertex 0.
INSTANTIATE_TEST_SUITE_P(
    cases, mesh_element_texts,
    ::testing::Values(text_case{"P.vertex(1, 2, 3)", "pelarn.vertex(1, 2, 3)"},
                      text_case{"P.vertex(1, 2.5, 0)", "pelarn.vertex(1, 2.5, 0)"},
                      text_case{"P.vertex(P.vector(0.1, 1e7, -3))", "pelarn.vertex(0.1, 1e+07, -3)"},
                      text_case{"P.edge(4, 5)", "pelarn.edge(4, 5)"},
                      text_case{"P.face(0, 1, 2, 3)", "pelarn.face(0, 1, 2, 3)"},
                      text_case{"P.face(7, 8, 9)", "pelarn.face(7, 8, 9)"},
                      text_case{"P.face()", "pelarn.face(0, 0, 0)"},
                      text_case{"P.vertex().visibility", "<visibility.shown: 1>"}));

TEST_F(mesh_element_values_test, constructors_give_defined_fields)
{
    // Every field printed here must have a set value even when the constructor was not given one.
    // The per-corner lists follow the number of arguments: three entries for a face made from none
    // or three, four for one made from four.
    const script_result r = run("import pelarn_api as P\n"
                                "v = P.vertex(P.vector(1, 2, 3))\n"
                                "print(v.orgpos == v.pos, v.normal, v.select, v.fix)\n"
                                "for f in (P.face(), P.face(4, 5, 6), P.face(4, 5, 6, 7)):\n"
                                "    print(f.angles, f.edge_indices, f.vertex_indices, f.uv_list[0], f.uv_select(0),\n"
                                "          f.normal, f.material, f.select)\n"
                                "e = P.edge()\n"
                                "print(e.vertex_indices, e.normal, e.select, e.crease)\n");
    EXPECT_EQ(r.out, "True (0, 0, 0) False False\n"
                     "[0, 1, 2] [0, 0, 0] [0, 0, 0] (0, 0) False (0, 0, 0) None False\n"
                     "[0, 1, 2] [0, 0, 0] [4, 5, 6] (0, 0) False (0, 0, 0) None False\n"
                     "[0, 1, 2, 3] [0, 0, 0, 0] [4, 5, 6, 7] (0, 0) False (0, 0, 0) None False\n"
                     "[0, 0] (0, 0, 0) False False\n")
        << r.err;
}

// "Type: message", the message possibly after our source prefix "file:line: ".
bool is_error(const std::string& got, const std::string& expected)
{
    // Splits the expected text after the first colon and space, which it must therefore contain:
    // "IndexError: invalid index for face" gives the type "IndexError: " and the rest as message.
    // The type must open the result and the message must close it, with anything allowed between.
    // The length test comes before the last comparison, so the subtraction there cannot wrap below
    // zero and the two parts cannot overlap.
    const std::string type = expected.substr(0, expected.find(':') + 2);
    const std::string message = expected.substr(type.size());
    return got.compare(0, type.size(), type) == 0 && got.size() >= type.size() + message.size() &&
           got.compare(got.size() - message.size(), message.size(), message) == 0;
}

// The statement may use f (a triangle), q (a quad) and e (an edge), which the test defines before
// running it.
struct raise_case {
    const char* statement;
    const char* error;
};

class mesh_element_errors : public mesh_element_values_test, public ::testing::WithParamInterface<raise_case> {};

TEST_P(mesh_element_errors, raise_and_change_nothing)
{
    // Lines after the first carry four spaces because raised_by places the text inside an indented
    // block. Only a statement that fails to raise gets as far as the print.
    const std::string statement = std::string("import pelarn_api as P; f = P.face(0, 1, 2); q = P.face(0, 1, 2, 3); "
                                              "e = P.edge(4, 5)\n    ") +
                                  GetParam().statement + "\n    print(f, q, e, end=' ')";
    EXPECT_TRUE(is_error(raised_by(statement), GetParam().error)) << raised_by(statement);
    // A failed call leaves the values as they were.
    const script_result r = run("import pelarn_api as P; f = P.face(0, 1, 2); q = P.face(0, 1, 2, 3); e = P.edge(4, 5)\n"
                                "try:\n    " + std::string(GetParam().statement) +
                                "\nexcept Exception:\n    pass\nprint(f, q, e, f.material)\n");
    // A list with a bad item must be refused whole: after [5, 6, 'x'] the face still reads 0, 1,
    // 2, not 5, 6, 2.
    EXPECT_EQ(r.out, "pelarn.face(0, 1, 2) pelarn.face(0, 1, 2, 3) pelarn.edge(4, 5) None\n") << r.err;
}

// The first bad index depends on the value: 3 for the triangle, 4 for the quad, 2 for the edge.
// Negative indices are refused too and do not count from the end as in a Python list.
INSTANTIATE_TEST_SUITE_P(
    cases, mesh_element_errors,
    ::testing::Values(raise_case{"f.vertex_index(3)", "IndexError: invalid index for face"},
                      raise_case{"f.vertex_index(-1, 9)", "IndexError: invalid index for face"},
                      raise_case{"q.edge_index(4)", "IndexError: invalid index for face"},
                      raise_case{"f.uv(3, P.uv(1, 1))", "IndexError: invalid index for face"},
                      raise_case{"f.uv_select(5)", "IndexError: invalid index for face"},
                      raise_case{"f.vertex_normal(3)", "IndexError: invalid index for face"},
                      raise_case{"e.vertex_index(2)", "IndexError: invalid vertex index for edge"},
                      raise_case{"e.vertex_index(-1, 0)", "IndexError: invalid vertex index for edge"},
                      raise_case{"f.angle_count = 5", "ValueError: face angle count must be 3 or 4!"},
                      raise_case{"q.vertex_indices = [5, 6, 7]", "ValueError: Too short list for the face"},
                      raise_case{"f.uv_list = [P.uv(1, 1)]", "ValueError: Too short list for the face"},
                      raise_case{"f.vertex_indices = [5, 6, 'x']", "TypeError: item 2 is not a value of the right type"},
                      raise_case{"e.vertex_indices = [9]", "IndexError: list index out of range"},
                      raise_case{"f.material = 3", "TypeError: a material accessor or None is expected"}));

TEST_F(mesh_element_values_test, short_list_text_has_no_source_prefix)
{
    // Compares the whole text, where is_error would also accept a source prefix before the
    // message.
    EXPECT_EQ(raised_by("import pelarn_api as P\n    P.face(0, 1, 2).vertex_indices = [5, 6]"),
              "ValueError: Too short list for the face");
}

TEST_F(mesh_element_values_test, corners_follow_the_angle_count)
{
    // Lowering the angle count only hides corner 3; its vertex index is still there when the count
    // goes back to 4. Lists longer than needed are cut, so [5, 6, 7, 8] gives a triangle 5, 6, 7
    // and (7, 8, 9) an edge 7, 8. Tuples work as well as lists. With one argument vertex_index
    // reads, with two it writes.
    const script_result r = run("import pelarn_api as P\n"
                                "q = P.face(0, 1, 2, 3)\n"
                                "q.angle_count = 3\n"
                                "try:\n"
                                "    q.vertex_index(3)\n"
                                "except IndexError as e:\n"
                                "    print('gone')\n"
                                "q.angle_count = 4\n"
                                "print(q.vertex_index(3), q.angles)\n"
                                "t = P.face(0, 1, 2)\n"
                                "t.vertex_indices = [5, 6, 7, 8]\n"
                                "t.edge_indices = (1, 2, 3)\n"
                                "t.uv_list = [P.uv(1, 0), P.uv(0, 1), P.uv(1, 1)]\n"
                                "t.vertex_normals = [P.vector(0, 1, 0)] * 3\n"
                                "t.uv_select(1, True)\n"
                                "print(t, t.edge_indices, t.uv(1), t.vertex_normal(2), t.uv_select(1))\n"
                                "t.vertex_index(0, 9); t.edge_index(2, 7)\n"
                                "print(t.vertex_indices, t.edge_indices)\n"
                                "e = P.edge(1, 2)\n"
                                "e.vertex_indices = (7, 8, 9)\n"
                                "e.vertex_index(1, 3)\n"
                                "print(e, e.vertex_index(0))\n");
    EXPECT_EQ(r.out, "gone\n3 [0, 1, 2, 3]\n"
                     "pelarn.face(5, 6, 7) [1, 2, 3] (0, 1) (0, 1, 0) True\n"
                     "[9, 6, 7] [1, 2, 7]\n"
                     "pelarn.edge(7, 3) 7\n")
        << r.err;
}

TEST_F(mesh_element_values_test, reverse_swaps_corners_but_keeps_corner_normals)
{
    // Reversing swaps corners 0 and 2, taking the uv and its selection along, while the corner
    // normal stays at index 0. The edges are reordered to match, edge i joining corners i and i+1.
    // In the quad, corners 2, 1, 0, 3 need the edges 2-1, 1-0, 0-3 and 3-2, which are 11, 10, 13
    // and 12.
    const script_result r = run("import pelarn_api as P\n"
                                "t = P.face(0, 1, 2)\n"
                                "t.edge_indices = [10, 11, 12]\n"
                                "t.uv(0, P.uv(1, 0)); t.uv_select(0, True)\n"
                                "t.vertex_normal(0, P.vector(1, 0, 0))\n"
                                "t.reverse()\n"
                                "print(t.vertex_indices, t.edge_indices, t.uv(2), t.uv_select(2), t.vertex_normal(0))\n"
                                "q = P.face(0, 1, 2, 3)\n"
                                "q.edge_indices = [10, 11, 12, 13]\n"
                                "q.reverse()\n"
                                "print(q.vertex_indices, q.edge_indices)\n");
    EXPECT_EQ(r.out, "[2, 1, 0] [11, 10, 12] (1, 0) True (1, 0, 0)\n[2, 1, 0, 3] [11, 10, 13, 12]\n") << r.err;
}

} // namespace
} // namespace pelarn::test
