/*
 * Tests DXF import and export through the document, and the reader of single group pairs on its
 * own. Most inputs are small texts built from pairs, face3d and section; import_text writes one to
 * a file, has the document import it and hands back the resulting mesh to be examined. Two kinds
 * of bad input are kept apart: a broken group pair ends the reading quietly and keeps the faces
 * before it, while a bad coordinate value throws and leaves the document as it was. The document
 * is shared state, so a test that imports several times calls reset() in between, or meshes of the
 * earlier import would be counted too.
 */
#include "io/external/dxf_file_handler.h"

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io/external/dxf_file_reader.h"
#include "io/external/exchange_test.h"
#include "models/group_model.h"
#include "models/mesh/near_vertex_weld.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using ::testing::HasSubstr;

class dxf_file_handler_test : public exchange_test {
protected:
    // Group pairs written as code and value lines.
    static std::string pairs(const std::vector<std::pair<int, std::string>>& list)
    {
        std::string s;
        for (const auto& p : list) s += std::to_string(p.first) + "\n" + p.second + "\n";
        return s;
    }
    static std::string section(const std::string& entities)
    {
        return pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + entities + pairs({{0, "ENDSEC"}, {0, "EOF"}});
    }
    // Corner i gets the codes 10+i, 20+i and 30+i for x, y and z, so the third corner is 12, 22
    // and 32. The head is four lines and each corner six, which makes a triangle 22 lines.
    // std::to_string writes six decimals, so finer differences between corners are lost.
    static std::string face3d(const std::vector<vector>& corners)
    {
        std::vector<std::pair<int, std::string>> list{{0, "3DFACE"}, {8, "layer1"}};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            list.emplace_back(10 + static_cast<int>(i), std::to_string(corners[i].x));
            list.emplace_back(20 + static_cast<int>(i), std::to_string(corners[i].y));
            list.emplace_back(30 + static_cast<int>(i), std::to_string(corners[i].z));
        }
        return pairs(list);
    }
    // Gives the last mesh of the document, or null when it has none. An import that throws passes
    // straight through to the caller.
    polygon_mesh* import_text(const std::string& text)
    {
        doc().import_other_file(write_file("in.dxf", text));
        const auto m = meshes();
        return m.empty() ? nullptr : m.back();
    }
};

TEST_F(dxf_file_handler_test, reads_faces_in_entities_and_blocks_into_one_welded_mesh)
{
    doc().import_other_file(exchange_fixture("faces.dxf"));
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    // The corners add up to 3 + 4 + 3 = 10; the shared edge saves two of them, which leaves 8.
    EXPECT_EQ(m[0]->parent(), model::root());
    // The block's quad repeats its third corner: a triangle. The two faces of the
    // entities share an edge.
    EXPECT_EQ(m[0]->vertex_count(), 8);
    ASSERT_EQ(m[0]->face_count(), 3);
    EXPECT_EQ(m[0]->faces()[0].angle_count, 3);
    EXPECT_EQ(m[0]->faces()[1].angle_count, 4);
    EXPECT_EQ(m[0]->faces()[2].angle_count, 3);
    EXPECT_EQ(m[0]->vertices()[m[0]->faces()[0].vertex_indices[0]].pos, vector(5, 0, 0));
    // The whole import is one history step, so a single undo takes the mesh away again.
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_TRUE(meshes().empty());
}

// Quads in a row, each sharing its side's two corners with the next as a drawing
// program rounds them: a few thousandths apart, near enough to weld. Ten times the
// quads weld with about ten times the work (hash probes of the weld's cells), not
// the hundred times of a search that grows with the square.
TEST_F(dxf_file_handler_test, a_strip_of_quads_sharing_rounded_corners_welds_with_work_in_step_with_its_quads)
{
    const auto probes_of_strip = [this](int quads) {
        std::string text;
        for (int i = 0; i < quads; ++i) {
            // Quad i ends at x = i + 1 and quad i + 1 starts at i + 1.005, so neighbours never
            // meet exactly and only a weld with a tolerance joins them.
            const float left = static_cast<float>(i) + 0.005f;
            const float right = static_cast<float>(i + 1);
            text += face3d({vector(left, 0, 0), vector(right, 0, 0), vector(right, 1, 0), vector(left, 1, 0)});
        }
        reset();
        // The probe counter keeps running from one import to the next, so the work of this import
        // is the difference of two readings.
        const std::size_t before = near_vertex_grid_probes();
        const polygon_mesh* m = import_text(section(text));
        const std::size_t probes = near_vertex_grid_probes() - before;
        // A strip of n quads has n + 1 upright sides of two vertices each: 2,000 quads bring in
        // 8,000 corners and keep 4,002.
        EXPECT_EQ(m->vertex_count(), 2 * quads + 2);
        EXPECT_EQ(m->face_count(), quads);
        return probes;
    };
    const std::size_t fewer = probes_of_strip(2000);
    const std::size_t more = probes_of_strip(20000);
    EXPECT_GT(fewer, 0u);
    // Linear work gives a factor of about 10, and 12 leaves some room; work growing with the
    // square would give about 100.
    EXPECT_LT(more, 12 * fewer) << fewer << " probes for 2,000 quads";
}

// The number of corners is the smallest count of the three axes, here min(5, 4, 4) = 4, so the x
// value 9 of code 14 is dropped. The second face lists its values axis by axis, so corners have to
// be put together by code and not by the order of the pairs. The vertex count of 4 also shows that
// the entity with two corners leaves no vertices behind.
TEST_F(dxf_file_handler_test, corner_values_make_a_face_from_the_shortest_axis)
{
    // Two corners make nothing; five x values and four y and z values make a quad.
    polygon_mesh* m = import_text(section(
        pairs({{0, "3DFACE"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}}) +
        pairs({{0, "3DFACE"}, {10, "0"}, {11, "1"}, {12, "1"}, {13, "0"}, {14, "9"}, {20, "0"}, {21, "0"}, {22, "1"},
               {23, "1"}, {30, "2"}, {31, "2"}, {32, "2"}, {33, "2"}})));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->face_count(), 1);
    EXPECT_EQ(m->faces()[0].angle_count, 4);
    EXPECT_EQ(m->vertex_count(), 4);
}

TEST_F(dxf_file_handler_test, a_file_without_faces_still_adds_an_empty_mesh)
{
    polygon_mesh* m = import_text(section(pairs({{0, "LINE"}, {10, "0"}, {20, "0"}, {30, "0"}})));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->vertex_count(), 0);
    EXPECT_EQ(m->face_count(), 0);
}

// No valid pair of code 0 follows the good face, so it has to be completed when the reading stops,
// not only when the next entity begins. The text also has no ENTITIES name and no ENDSEC or EOF,
// and the face still counts.
TEST_F(dxf_file_handler_test, damaged_structure_ends_the_reading_and_keeps_what_was_read)
{
    // A blank after a group code breaks the pair: the face before it is kept.
    polygon_mesh* m = import_text(pairs({{0, "SECTION"}}) + face3d({vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)}) +
                                  "0 \n3DFACE\n10\n5\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->face_count(), 1);
}

// When ok is false, code and value are fillers that the test does not compare.
struct dxf_pair_case {
    const char* text;
    bool ok;
    int code;
    const char* value;
};

class dxf_pair_test : public ::testing::TestWithParam<dxf_pair_case> {};

TEST_P(dxf_pair_test, reads_one_group_pair)
{
    std::size_t offset = 0;
    // No case expects -1, so a read that succeeds without setting the code is noticed.
    int code = -1;
    std::string_view value;
    EXPECT_EQ(dxf_file_reader::read_dxf_pair(GetParam().text, offset, code, value), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(code, GetParam().code);
        EXPECT_EQ(value, GetParam().value);
    } else {
        // A failed read must not move the offset, so the caller still stands at the start of the
        // broken pair.
        EXPECT_EQ(offset, 0u);
    }
}

// Blanks before a code are accepted and blanks after it are not. LF, CR LF and a lone CR all end a
// line. Empty lines are skipped before the code and before the value, so in "8\n\nlayer\n" the
// value is "layer" and not an empty text. A code may have one sign, and a code without a value
// line is no pair.
INSTANTIATE_TEST_SUITE_P(cases, dxf_pair_test,
                         ::testing::Values(dxf_pair_case{"0\nSECTION\n", true, 0, "SECTION"},
                                           dxf_pair_case{"  10\r\n1.5\r\n", true, 10, "1.5"},
                                           dxf_pair_case{"\n\n30\r\r\n\n-2\r", true, 30, "-2"},
                                           dxf_pair_case{"8\n\nlayer\n", true, 8, "layer"},
                                           dxf_pair_case{"0 \nSECTION\n", false, 0, ""},
                                           dxf_pair_case{"x\nSECTION\n", false, 0, ""},
                                           dxf_pair_case{"+10\n1.5\n", true, 10, "1.5"},
                                           dxf_pair_case{"+-10\n1.5\n", false, 0, ""},
                                           // A negative code keeps its sign: it names no coordinate.
                                           dxf_pair_case{"-10\n1.5\n", true, -10, "1.5"},
                                           dxf_pair_case{"-+10\n1.5\n", false, 0, ""},
                                           dxf_pair_case{"0\n", false, 0, ""},
                                           dxf_pair_case{"", false, 0, ""}));

class dxf_bad_number_test : public dxf_file_handler_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(dxf_bad_number_test, fails_with_the_line_and_adds_nothing)
{
    // With a mesh already present, the summary can show both that nothing was added and that
    // nothing was lost.
    add_mesh("kept", unit_cube_positions(), unit_cube_faces());
    const std::string before = document_summary();
    const int steps = hist().count();
    const std::string text = section(face3d({vector(0, 0, 0), vector(1, 0, 0), vector(0, 1, 0)}) +
                                     pairs({{0, "3DFACE"}, {10, "0"}, {20, GetParam()}, {30, "0"}}));
    // The bad value is the 32nd line of the file, which the message names.
    EXPECT_THROW_MESSAGE(import_text(text), std::runtime_error,
                         std::string("invalid number \"") + GetParam() + "\" in line 32 in \"" +
                             path_in_folder("in.dxf") + "\"");
    EXPECT_EQ(document_summary(), before);
    EXPECT_EQ(hist().count(), steps);
}

// The value must be a number from its first character to its last. "1.5e" and "1e5x" begin with a
// readable number and still fail, and so does a blank on either side, although a group code may
// have blanks before it.
INSTANTIATE_TEST_SUITE_P(cases, dxf_bad_number_test,
                         ::testing::Values("abc", "1.0 ", " 1.0", "1,5", "--1", "1.5e", "1e5x", "0x1p3", "nanx"));

// A long value is quoted as an excerpt: its first 40 characters.
TEST_F(dxf_file_handler_test, a_long_invalid_number_is_quoted_as_an_excerpt)
{
    // Only the final x makes this no number, so the value has to be checked to its end. The
    // excerpt is "1.5" followed by 37 sevens.
    const std::string value = "1.5" + std::string(200000, '7') + "x";
    const std::string text = section(pairs({{0, "3DFACE"}, {10, "0"}, {20, value}, {30, "0"}}));
    EXPECT_THROW_MESSAGE(import_text(text), std::runtime_error,
                         "invalid number \"" + value.substr(0, 40) + "...\" in line 10 in \"" +
                             path_in_folder("in.dxf") + "\"");
}

// A pair of a negative code is no coordinate, whatever its value: a 3DFACE keeps its
// corners.
TEST_F(dxf_file_handler_test, a_negative_group_code_names_no_coordinate)
{
    // Were the sign dropped, -10 would be taken for the x of the first corner and its text would
    // fail the import.
    polygon_mesh* m = import_text(section(pairs({{0, "3DFACE"}, {-10, "not a number"}, {10, "0"}, {20, "0"},
                                                 {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}, {12, "0"}, {22, "1"},
                                                 {32, "0"}})));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->face_count(), 1);
}

// A coordinate of -0 comes in as -0, as written, in each of the three formats: the
// weld that every DXF import goes through moves no vertex that stays where it is. An
// export writes it back as -0, so that a round trip through the format keeps it.
TEST_F(dxf_file_handler_test, a_minus_zero_keeps_its_sign_as_in_obj_and_mqo)
{
    struct format_case {
        const char* extension;
        std::string text;
    };
    // Each text holds three minus zeros: x and y of the first vertex and z of the second.
    const format_case cases[] = {
        {"obj", "v -0 -0.0 1\nv 1 0 -0\nv 0 1 0\nf 1 2 3\n"},
        {"mqo", "Metasequoia Document\nFormat Text Ver 1.0\nObject \"o\" {\n\tvertex 3 {\n\t\t-0 -0.0 1\n"
                "\t\t1 0 -0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(2 1 0)\n\t}\n}\nEof\n"},
        {"dxf", section(pairs({{0, "3DFACE"}, {10, "-0"}, {20, "-0.0"}, {30, "1"}, {11, "1"}, {21, "0"}, {31, "-0"},
                               {12, "0"}, {22, "1"}, {32, "0"}}))},
    };
    const auto minus_zeros = [] {
        EXPECT_EQ(meshes().size(), 1u);
        // -1 can never equal the expected 3, so a wrong number of meshes fails the caller's check
        // too, without indexing into an empty list.
        if (meshes().size() != 1u) return -1;
        const polygon_mesh& mesh = *meshes()[0];
        EXPECT_EQ(mesh.vertex_count(), 3);
        int count = 0;
        // -0 compares equal to 0, so only the sign bit tells them apart; the comparison with 0
        // keeps ordinary negative numbers out of the count.
        for (const vertex& v : mesh.vertices())
            for (const float f : {v.pos.x, v.pos.y, v.pos.z}) count += f == 0.0f && std::signbit(f) ? 1 : 0;
        return count;
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.extension);
        reset();
        doc().import_other_file(write_file(std::string("in.") + c.extension, c.text));
        EXPECT_EQ(minus_zeros(), 3);
        const std::string written = path_in_folder(std::string("out.") + c.extension);
        doc().save(written);
        // Without this the first import would still be there, and the count would find two meshes
        // instead of one.
        reset();
        doc().import_other_file(written);
        EXPECT_EQ(minus_zeros(), 3) << read_file(written);
    }
}

TEST_F(dxf_file_handler_test, a_missing_file_fails_with_its_path)
{
    const std::string path = path_in_folder("missing.dxf");
    EXPECT_THROW_MESSAGE(doc().import_other_file(path), std::runtime_error, "failed to open " + path);
}

TEST_F(dxf_file_handler_test, export_writes_one_face_entity_per_face_in_global_coordinates)
{
    group_model* g = new group_model();
    doc().add_data(g);
    model::root()->add_child(g);
    add_mesh("m", {vector(0, 0, 0), vector(1, 0, 0), vector(1, 1, 0), vector(0, 1, 0.5f)},
             {make_face({0, 1, 2}), make_face({0, 1, 2, 3})}, g);
    // A mesh without faces adds no entity to the file.
    add_mesh("empty", {}, {});
    matrix moved;
    moved.translate(vector(0, 0, 2));
    // The move sits on the parent group while the vertices stay local, so the export has to apply
    // it: z 0 is written as 2 and 0.5 as 2.5.
    g->set_transform_matrix(moved);
    const std::string path = path_in_folder("out.dxf");
    doc().save(path);
    // Each face writes out its own corners, even those it shares with the other face. Only the
    // quad has the fourth corner's codes 13, 23 and 33.
    EXPECT_EQ(read_file(path), "0\nSECTION\n2\nENTITIES\n999\nCreated by pelarn\n"
                               "0\n3DFACE\n8\nlayer1\n10\n0\n20\n0\n30\n2\n11\n1\n21\n0\n31\n2\n12\n1\n22\n1\n32\n2\n"
                               "0\n3DFACE\n8\nlayer1\n10\n0\n20\n0\n30\n2\n11\n1\n21\n0\n31\n2\n12\n1\n22\n1\n32\n2\n"
                               "13\n0\n23\n1\n33\n2.5\n"
                               "0\nENDSEC\n0\nEOF\n");
}

TEST_F(dxf_file_handler_test, a_round_trip_keeps_faces_and_positions)
{
    matrix moved;
    moved.translate(vector(0.25f, -1, 3));
    const auto m = round_trip_moved_cube("cube.dxf", moved);
    ASSERT_EQ(m.size(), 1u);
    // The file holds 6 × 4 = 24 separate corners, which the weld on import brings back to 8
    // vertices.
    EXPECT_EQ(m[0]->vertex_count(), 8);
    ASSERT_EQ(m[0]->face_count(), 6);
    const auto positions = unit_cube_positions();
    const auto faces = unit_cube_faces();
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k) {
            // Positions are compared through the corners of the faces, because the weld may number
            // the vertices differently. This needs the faces and their corners to come back in the
            // order they were written.
            const vector read = m[0]->vertices()[m[0]->faces()[i].vertex_indices[k]].pos;
            EXPECT_NEAR((read - moved * positions[faces[i].vertex_indices[k]]).length(), 0.0f, 1e-4f) << i;
        }
    }
}

TEST_F(dxf_file_handler_test, a_failed_export_leaves_the_old_file_intact)
{
    expect_failed_save_keeps_the_old_file("kept.dxf");
    const std::string elsewhere = path_in_folder("no/such/out.dxf");
    // The path appears twice: once from the save and once from the failed creation of the
    // temporary file.
    EXPECT_THROW_MESSAGE(doc().save(elsewhere), std::runtime_error,
                         "failed to save " + elsewhere + ": cannot create a temporary file for \"" + elsewhere +
                             "\": No such file or directory");
}

TEST_F(dxf_file_handler_test, opening_a_bad_file_leaves_the_open_document_untouched)
{
    // The x stands as a coordinate value, which makes the open fail; a broken group pair would
    // only have ended the reading.
    expect_failed_open_keeps_the_document("bad.dxf", "0\nSECTION\n0\n3DFACE\n10\nx\n");
}

} // namespace
} // namespace pelarn::test
