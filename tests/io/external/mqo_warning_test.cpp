// What an MQO import says of slots that hold no number, or too few: one message per
// file of a few lines however many slots are wrong, each line quoted where its slot
// stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/external/exchange_test.h"

namespace pelarn::test {
namespace {

class mqo_warning_test : public exchange_test {
protected:
    // The file with the standard header in front.
    std::string mqo_file(const std::string& body) const
    {
        return write_file("in.mqo", "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n" + body);
    }

    static polygon_mesh* mesh_named(const std::string& name)
    {
        for (polygon_mesh* m : meshes())
            if (m->name() == name) return m;
        return nullptr;
    }

    static std::vector<material*> materials()
    {
        std::vector<material*> found;
        for (material* m : *find_material_list()) found.push_back(m);
        return found;
    }
};

// An item's value ends at the brace that closes its object, which closes it: the
// objects after it are read as written, and a slot that the brace ends too early is
// warned of.
TEST_F(mqo_warning_test, an_item_value_ends_at_the_brace_that_closes_its_object)
{
    const std::string path = mqo_file("Object \"a\" {\n depth 0}\nObject \"b\" {\n depth 1 facet 30}\n"
                                      "Object \"c\" {\n depth 1\n scale 1 1}\nObject \"d\" {\n depth 0 }\nEof\n");
    caught_warnings caught;
    doc().import_other_file(path);
    const std::vector<polygon_mesh*> m = meshes();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(mesh_named("b")->parent(), mesh_named("a"));
    EXPECT_EQ(mesh_named("c")->parent(), mesh_named("a"));
    EXPECT_EQ(mesh_named("d")->parent(), model::root());
    EXPECT_FLOAT_EQ(mesh_named("b")->crease_angle(), 30.0f);
    EXPECT_EQ(caught.texts,
              (std::vector<std::string>{"\"" + path + "\": line 10 \" scale 1 1}\": \"scale\" of object \"c\" holds 2 "
                                        "numbers where 3 are needed: left as it was",
                                        "no faces read from '" + path + "': its Object chunks hold no face with three "
                                        "or four corners"}));
}

// An MQO text of one object whose face chunk holds `faces` triangles, each with the
// groups `groups` after its corners.
std::string mqo_faces_with(int faces, const std::string& groups)
{
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n"
                       "\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface " +
                       std::to_string(faces) + " {\n";
    for (int i = 0; i < faces; ++i) text += "\t\t3 V(0 1 2) " + groups + "\n";
    return text + "\t}\n}\nEof\n";
}

// However many slots a file holds that are no number, or fields beyond the numbers a
// group takes, its warning is one message of a few lines: the first lines that hold
// one, then how many more lines did.
TEST_F(mqo_warning_test, many_bad_slots_are_said_in_one_message_of_a_few_lines)
{
    constexpr int faces = 20000;
    const struct {
        const char* groups;
        const char* said;
    } cases[] = {
        {"COL(1.0 1.0 1.0)", "\"COL\" of a face of object \"o\" holds \"1.0\", which is no whole number: left as it was"},
        {"M(0 x)", "\"M\" of a face of object \"o\" holds \"x\" beyond the 1 number it takes: passed over"},
    };
    std::size_t read = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        const std::string path = write_file("many.mqo", mqo_faces_with(faces, c.groups));
        caught_warnings caught;
        doc().import_other_file(path);
        ASSERT_EQ(meshes().size(), ++read);
        EXPECT_EQ(meshes().back()->face_count(), faces);
        std::string expected;
        for (int line = 11; line < 14; ++line) {
            expected += "\"" + path + "\": line " + std::to_string(line) + " \"\\t\\t3 V(0 1 2) " + c.groups +
                        "\": " + c.said + (line < 13 ? "\n" : "");
        }
        expected += " (and in " + std::to_string(faces - 3) + " more lines)";
        EXPECT_EQ(caught.texts, std::vector<std::string>{expected});
    }
}

// One line of many bad items: one line of the message, with how many more the line
// holds.
TEST_F(mqo_warning_test, a_line_of_many_bad_items_is_said_in_one_line)
{
    constexpr int items = 32000;
    std::string line = " ";
    for (int i = 0; i < items; ++i) line += "facet x ";
    const std::string path = mqo_file("Object \"o\" {\n" + line +
                                      "\n vertex 3 {\n  0 0 0\n  1 0 0\n  0 1 0\n }\n face 1 {\n  3 V(0 1 2)\n }\n}\n");
    caught_warnings caught;
    doc().import_other_file(path);
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes()[0]->face_count(), 1);
    EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": line 5 \"" + line.substr(0, 40) +
                                                     "...\": \"facet\" of object \"o\" holds \"x\", which is no "
                                                     "number: left as it was (and " +
                                                     std::to_string(items - 1) + " more in this line)"});
}

// A warning quotes its line where the slot stands: a long material line or face
// entry is quoted from a little before the slot, after "...".
TEST_F(mqo_warning_test, a_warning_quotes_the_line_where_its_slot_stands)
{
    const std::string material_line = "\t\"m\" dif(0.800) amb(0.600) emi(0.000) spc(0.000) power(5.00) col(1 1 inf 1)";
    const std::string face_line = "\t\t3 V(0 1 2) M(0) UV(0.000 0.000 1.000 0.000 1.000 1.000) COL(4294967295 1 x)";
    const std::string path = mqo_file("Material 1 {\n" + material_line +
                                      "\n}\nObject \"o\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
                                      "\tface 1 {\n" + face_line + "\n\t}\n}\nEof\n");
    caught_warnings caught;
    doc().import_other_file(path);
    ASSERT_EQ(caught.texts.size(), 2u);
    EXPECT_EQ(caught.texts[0], "\"" + path + "\": line 5 \"...power(5.00) col(1 1 inf 1)\" holds a number that is not "
                               "finite as a float, read as 0");
    EXPECT_EQ(caught.texts[1], "\"" + path + "\": line 14 \"...COL(4294967295 1 x)\": \"COL\" of a face of object "
                               "\"o\" holds \"x\", which is no whole number: left as it was");
}

// A face entry as its line stands, and what the read says of it: a refusal naming the
// line, or a warning after the line's quote (the rest of the file then read).
struct mqo_face_entry_case {
    const char* name;
    const char* entry;
    // The refusal before " in line N", or null.
    const char* refusal;
    // What the warning says of the line, or null.
    const char* warning;
    // The material of the entry's face when it is read: -1 none, else the file's n-th
    // (-1 where the file is refused).
    int material;
};

void PrintTo(const mqo_face_entry_case& c, std::ostream* os) { *os << c.name; }

class mqo_face_entry_test : public mqo_warning_test, public ::testing::WithParamInterface<mqo_face_entry_case> {};

// A face is read alike wherever it stands in its chunk: a stray, doubled or unclosed
// group, or a field beyond what a group takes, is refused or warned naming its line in
// the chunk's last face as in one before another face; none of them drops the rest of
// the line, or the next face, unsaid.
TEST_P(mqo_face_entry_test, is_read_alike_in_the_middle_and_at_the_end_of_its_chunk)
{
    const mqo_face_entry_case& c = GetParam();
    const std::string entry = std::string(" ") + c.entry + "\n";
    const std::string other = " 4 V(0 1 2 3) M(0)\n";
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "the last face" : "a face before another");
        reset();
        const std::string path =
            mqo_file("Material 2 {\n \"m\"\n \"n\"\n}\nObject \"o\" {\n vertex 4 {\n  0 0 0\n  1 0 0\n  1 1 0\n"
                     "  0 1 0\n }\n face 2 {\n" +
                     (last ? other + entry : entry + other) + " }\n}\nObject \"after\" {\n}\nEof\n");
        const std::string line = std::to_string(last ? 17 : 16);
        caught_warnings caught;
        if (c.refusal) {
            try {
                doc().import_other_file(path);
                ADD_FAILURE() << "no error";
            } catch (const std::exception& e) {
                EXPECT_EQ(message_of(e), c.refusal + (" in line " + line) + " in object \"o\" of \"" + path + "\"");
            }
            EXPECT_TRUE(meshes().empty());
            continue;
        }
        doc().import_other_file(path);
        EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": line " + line + " \"" + entry.substr(0, entry.size() - 1) +
                                                         "\": " + c.warning});
        ASSERT_EQ(meshes().size(), 2u);
        ASSERT_NE(mesh_named("after"), nullptr);
        const polygon_mesh* o = mesh_named("o");
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->face_count(), 2);
        const std::vector<material*> mats = materials();
        ASSERT_EQ(mats.size(), 2u);
        EXPECT_EQ(o->faces()[last ? 0 : 1].material, mats[0]) << "the other face";
        EXPECT_EQ(o->faces()[last ? 1 : 0].material, c.material < 0 ? nullptr : mats[c.material]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    entries, mqo_face_entry_test,
    ::testing::Values(
        mqo_face_entry_case{"stray_group", "4 V(0 1 2 3) M (1) UV(0 0 1 0 1 1 0 1)",
                            "error in reading vertex count of a face", nullptr, -1},
        mqo_face_entry_case{"doubled_group_close", "4 V(0 1 2 3) M(1)) UV(0 0 1 0 1 1 0 1)",
                            "error in reading vertex count of a face", nullptr, -1},
        mqo_face_entry_case{"doubled_group", "4 V(0 1 2 3) M(1) M(0)", "error in reading vertex count of a face",
                            nullptr, -1},
        mqo_face_entry_case{"doubled_corners_close", "4 V(0 1 2 3)) M(1)", "error in reading vertex count of a face",
                            nullptr, -1},
        mqo_face_entry_case{"field_beyond_the_material", "4 V(0 1 2 3) M(1 x)", nullptr,
                            "\"M\" of a face of object \"o\" holds \"x\" beyond the 1 number it takes: passed over", 1},
        mqo_face_entry_case{"field_beyond_the_uvs", "3 V(0 1 2) M(1) UV(0 0 1 0 1 1 x)", nullptr,
                            "\"UV\" of a face of object \"o\" holds \"x\" beyond the 6 numbers it takes: passed over",
                            1},
        // Left open at the line's end with no number, the group takes nothing of the
        // next line: not the next face's corner count for its material.
        mqo_face_entry_case{"material_open_at_the_line_end", "4 V(0 1 2 3) M(", nullptr,
                            "\"M\" of a face of object \"o\" has no \")\": closed at the end of the line", -1}),
    [](const ::testing::TestParamInfo<mqo_face_entry_case>& info) { return std::string(info.param.name); });

// A group that the chunk's "}" meets open is said to close before it, and the "}"
// closes the chunk.
TEST_F(mqo_warning_test, a_group_the_chunks_brace_meets_open_is_said_to_close_before_it)
{
    const std::string path = mqo_file("Material 2 {\n \"m\"\n \"n\"\n}\nObject \"o\" {\n vertex 3 {\n  0 0 0\n"
                                      "  1 0 0\n  0 1 0\n }\n face 1 {\n  3 V(0 1 2) M(1 }\n}\nObject \"p\" {\n}\nEof\n");
    caught_warnings caught;
    doc().import_other_file(path);
    EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": line 15 \"  3 V(0 1 2) M(1 }\": \"M\" of a face "
                                                     "of object \"o\" has no \")\": closed before \"}\""});
    ASSERT_EQ(meshes().size(), 2u);
    ASSERT_NE(mesh_named("o"), nullptr);
    ASSERT_EQ(mesh_named("o")->face_count(), 1);
    ASSERT_EQ(materials().size(), 2u);
    EXPECT_EQ(mesh_named("o")->faces()[0].material, materials()[1]);
    EXPECT_EQ(mesh_named("p")->parent(), model::root());
}

// The lines beyond those shown are counted once each, however many bad slots one
// holds; a line shown counts the others it holds.
TEST_F(mqo_warning_test, a_line_beyond_those_shown_counts_once_however_many_bad_slots_it_holds)
{
    const std::string path = mqo_file("Object \"o\" {\n facet x\n facet x facet x\n facet x\n facet x facet x\n"
                                      " facet x\n vertex 3 {\n  0 0 0\n  1 0 0\n  0 1 0\n }\n face 1 {\n  3 V(0 1 2)\n }\n}\n");
    caught_warnings caught;
    doc().import_other_file(path);
    const auto said = [&](int line, const std::string& text) {
        return "\"" + path + "\": line " + std::to_string(line) + " \"" + text +
               "\": \"facet\" of object \"o\" holds \"x\", which is no number: left as it was";
    };
    EXPECT_EQ(caught.texts, std::vector<std::string>{said(5, " facet x") + "\n" + said(6, " facet x facet x") +
                                                     " (and 1 more in this line)\n" + said(7, " facet x") +
                                                     " (and in 2 more lines)"});
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes()[0]->face_count(), 1);
}

// Vertex lists cut short in more objects than a message shows: the first three said
// in full, then how many more.
TEST_F(mqo_warning_test, cut_vertex_lists_past_the_third_are_counted)
{
    std::string body;
    for (const char* name : {"a", "b", "c", "d", "e"})
        body += std::string("Object \"") + name + "\" {\n vertex 2 {\n  0 0 0\n  x\n }\n}\n";
    const std::string path = mqo_file(body + "Eof\n");
    caught_warnings caught;
    doc().import_other_file(path);
    ASSERT_EQ(meshes().size(), 5u);
    std::string expected;
    for (int k = 0; k < 3; ++k)
        expected += "\"" + path + "\": line " + std::to_string(7 + 6 * k) + " \"  x\": the vertex list of object \"" +
                    std::string(1, static_cast<char>('a' + k)) + "\" ends at \"x\", which is no number: 1 vertex read" +
                    (k < 2 ? "\n" : " (and in 2 more lines)");
    EXPECT_EQ(caught.texts, (std::vector<std::string>{expected, "no faces read from '" + path +
                                                                    "': its Object chunks hold no face with three "
                                                                    "or four corners"}));
}

} // namespace
} // namespace pelarn::test
