// One number, read alike by the three exchange readers: a number a float holds is its
// value (one too small for a float is 0); one that is not finite as a float, or cut
// short by other text, reads as 0 in OBJ and MQO (vertices and material values) with
// one warning naming the file, the line and how many more; DXF reads the first kind
// as 0 with the same warning and refuses the second, which is no number alone. A
// field with two signs ("+-1" as "-+1") is no number in every reader: OBJ reads it
// as 0 saying so, an MQO vertex list ends at it saying so, an MQO material value
// leaves its attribute alone saying so, and DXF refuses it. Each number is tried with LF and
// with CR LF line ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/external/exchange_test.h"
#include "materials/normal_material.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

enum class number_kind { value, not_finite, cut_short, no_number };

struct number_case {
    const char* label;
    const char* text;
    // What the field reads as.
    float value;
    number_kind kind;
};

void PrintTo(const number_case& c, std::ostream* os) { *os << c.text; }

class exchange_number_test : public exchange_test, public ::testing::WithParamInterface<number_case> {
protected:
    static std::string with_line_ends(const std::string& text, const std::string& eol)
    {
        std::string out;
        for (const char c : text) out += c == '\n' ? eol : std::string(1, c);
        return out;
    }

    // The warning the import must give for the case's number on `line`, quoted as the
    // warning quotes it; none for a number a float holds.
    static std::vector<std::string> expected_warnings(const std::string& path, int line, const std::string& quoted)
    {
        const char* what = "";
        switch (GetParam().kind) {
        case number_kind::value: return {};
        case number_kind::not_finite: what = " holds a number that is not finite as a float"; break;
        case number_kind::cut_short: what = " holds a number cut short by other text"; break;
        case number_kind::no_number: what = " holds a value that is no number"; break;
        }
        return {"\"" + path + "\": line " + std::to_string(line) + " \"" + quoted + "\"" + what + ", read as 0"};
    }

    static const char* const line_ends[2];
};

const char* const exchange_number_test::line_ends[2] = {"\n", "\r\n"};

TEST_P(exchange_number_test, in_an_obj_vertex)
{
    for (const char* eol : line_ends) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        reset();
        const std::string line = std::string("v ") + GetParam().text + " 5 5";
        const std::string path =
            write_file("in.obj", with_line_ends("v 0 0 0\n" + line + "\nv 1 0 0\nv 0 1 0\nf 1 3 4\nf 2 3 4\n", eol));
        caught_warnings caught;
        doc().import_other_file(path);
        ASSERT_EQ(meshes().size(), 1u);
        const polygon_mesh& mesh = *meshes()[0];
        ASSERT_EQ(mesh.vertex_count(), 4);
        EXPECT_EQ(mesh.face_count(), 2);
        // Corners are numbered in order of first use: the second face brings line 2.
        EXPECT_EQ(mesh.vertices()[3].pos, vector(GetParam().value, 5, 5));
        EXPECT_EQ(caught.texts, expected_warnings(path, 2, line));
    }
}

// The object keeps every vertex and face whatever its numbers.
TEST_P(exchange_number_test, in_an_mqo_vertex_list)
{
    for (const char* eol : line_ends) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        reset();
        const std::string path = write_file(
            "in.mqo", with_line_ends(std::string("Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n"
                                                 "\tvertex 4 {\n\t\t0 0 0\n\t\t") +
                                         GetParam().text +
                                         " 5 5\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
                                         "\tface 2 {\n\t\t3 V(0 2 3)\n\t\t3 V(1 2 3)\n\t}\n}\nEof\n",
                                     eol));
        caught_warnings caught;
        doc().import_other_file(path);
        ASSERT_EQ(meshes().size(), 1u);
        const polygon_mesh& mesh = *meshes()[0];
        if (GetParam().kind == number_kind::no_number) {
            // The list ends at the field, as at any token that is no number.
            EXPECT_EQ(mesh.vertex_count(), 1);
            EXPECT_EQ(mesh.face_count(), 0);
            ASSERT_FALSE(caught.texts.empty());
            EXPECT_EQ(caught.texts[0], "\"" + path + "\": line 7 \"\\t\\t" + GetParam().text +
                                           " 5 5\": the vertex list of object \"o\" ends at \"" + GetParam().text +
                                           "\", which is no number: 1 vertex read; left out for naming vertices past "
                                           "them: 2 faces");
            continue;
        }
        ASSERT_EQ(mesh.vertex_count(), 4);
        EXPECT_EQ(mesh.face_count(), 2);
        EXPECT_EQ(mesh.vertices()[1].pos, vector(GetParam().value, 5, 5));
        EXPECT_EQ(mesh.vertices()[3].pos, vector(0, 1, 0));
        EXPECT_EQ(caught.texts, expected_warnings(path, 7, std::string("\\t\\t") + GetParam().text + " 5 5"));
    }
}

// A colour channel and a value of a material line; the line counts once however
// many such numbers it holds.
TEST_P(exchange_number_test, in_an_mqo_material_line)
{
    for (const char* eol : line_ends) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        reset();
        const std::string line = std::string("\t\"m\" col(1 ") + GetParam().text + " 1 1) dif(" + GetParam().text +
                                 ") power(7)";
        const std::string path = write_file(
            "in.mqo", with_line_ends("Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n" + line +
                                         "\n}\nObject \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
                                         "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n",
                                     eol));
        caught_warnings caught;
        doc().import_other_file(path);
        ASSERT_EQ(find_material_list()->size(), 1);
        const auto* m = dynamic_cast<const normal_material*>(find_material_list()->at(0));
        ASSERT_NE(m, nullptr);
        // A warning quotes the first 40 bytes of a line, its tab as "\t".
        const std::string quoted = "\\t" + line.substr(1, 39) + (line.size() > 40 ? "..." : "");
        if (GetParam().kind == number_kind::no_number) {
            // An attribute whose value is no number is left as the material has it;
            // the warning names the first, and how many more the line holds.
            const normal_material plain;
            EXPECT_EQ(m->diffuse_color().g, plain.diffuse_color().g);
            EXPECT_EQ(m->diffuse(), plain.diffuse());
            EXPECT_EQ(m->specular_sharpness(), 7.0f);
            EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": line 5 \"" + quoted +
                                                             "\": \"col\" of material \"m\" holds \"" +
                                                             GetParam().text +
                                                             "\", which is no number: left as it was (and 1 more "
                                                             "in this line)"});
            continue;
        }
        EXPECT_EQ(m->diffuse_color().r, 1.0f);
        EXPECT_EQ(m->diffuse_color().g, GetParam().value);
        EXPECT_EQ(m->diffuse_color().b, 1.0f);
        EXPECT_EQ(m->diffuse(), GetParam().value);
        EXPECT_EQ(m->specular_sharpness(), 7.0f);
        ASSERT_EQ(meshes().size(), 1u);
        EXPECT_EQ(meshes()[0]->face_count(), 1);
        EXPECT_EQ(caught.texts, expected_warnings(path, 5, quoted));
    }
}

// The value line is the number alone: one cut short by other text is no number and
// fails the import naming its line; the others read as in OBJ.
TEST_P(exchange_number_test, in_a_dxf_coordinate)
{
    for (const char* eol : line_ends) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        reset();
        const std::string path = write_file(
            "in.dxf", with_line_ends(std::string("0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\n0\n20\n0\n30\n0\n11\n") +
                                         GetParam().text +
                                         "\n21\n5\n31\n5\n12\n1\n22\n0\n32\n0\n0\nENDSEC\n0\nEOF\n",
                                     eol));
        caught_warnings caught;
        if (GetParam().kind == number_kind::cut_short || GetParam().kind == number_kind::no_number) {
            EXPECT_THROW_MESSAGE(doc().import_other_file(path), std::runtime_error,
                                 std::string("invalid number \"") + GetParam().text + "\" in line 14 in \"" + path +
                                     "\"");
            EXPECT_TRUE(meshes().empty());
            EXPECT_TRUE(caught.texts.empty());
            continue;
        }
        doc().import_other_file(path);
        ASSERT_EQ(meshes().size(), 1u);
        const polygon_mesh& mesh = *meshes()[0];
        ASSERT_EQ(mesh.face_count(), 1);
        ASSERT_EQ(mesh.vertex_count(), 3);
        bool found = false;
        for (const vertex& v : mesh.vertices()) found = found || v.pos == vector(GetParam().value, 5, 5);
        EXPECT_TRUE(found);
        EXPECT_EQ(caught.texts, expected_warnings(path, 14, GetParam().text));
    }
}

INSTANTIATE_TEST_SUITE_P(numbers, exchange_number_test,
                         ::testing::Values(number_case{"quarter", "0.25", 0.25f, number_kind::value},
                                           number_case{"negative", "-3", -3.0f, number_kind::value},
                                           number_case{"exponent", "2.5e1", 25.0f, number_kind::value},
                                           number_case{"tiny", "1e-50", 0.0f, number_kind::value},
                                           number_case{"nan", "nan", 0.0f, number_kind::not_finite},
                                           number_case{"inf", "inf", 0.0f, number_kind::not_finite},
                                           number_case{"minus_inf", "-inf", 0.0f, number_kind::not_finite},
                                           number_case{"huge", "1e39", 0.0f, number_kind::not_finite},
                                           number_case{"minus_huge", "-1e39", 0.0f, number_kind::not_finite},
                                           number_case{"hexadecimal", "0x1p3", 0.0f, number_kind::cut_short},
                                           number_case{"no_exponent", "1.5e", 0.0f, number_kind::cut_short},
                                           number_case{"stray_letter", "1e5x", 0.0f, number_kind::cut_short},
                                           number_case{"plus_minus", "+-1", 0.0f, number_kind::no_number},
                                           number_case{"plus_minus_zero", "+-0", 0.0f, number_kind::no_number},
                                           number_case{"plus_minus_fraction", "+-.5", 0.0f, number_kind::no_number},
                                           number_case{"plus_minus_exponent", "+-1e5", 0.0f, number_kind::no_number},
                                           number_case{"minus_plus", "-+1", 0.0f, number_kind::no_number},
                                           number_case{"plus_plus", "++1", 0.0f, number_kind::no_number},
                                           number_case{"minus_minus", "--1", 0.0f, number_kind::no_number}),
                         [](const ::testing::TestParamInfo<number_case>& info) { return std::string(info.param.label); });

} // namespace
} // namespace pelarn::test
