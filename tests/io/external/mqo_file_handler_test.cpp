#include "io/external/mqo_file_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "io/external/exchange_test.h"

#include <algorithm>
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using ::testing::HasSubstr;

class mqo_file_handler_test : public exchange_test {
protected:
    // The file with the standard header in front.
    std::string mqo_file(const std::string& body) const
    {
        return write_file("in.mqo", "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n" + body);
    }

    static std::vector<normal_material*> materials_read()
    {
        std::vector<normal_material*> found;
        for (material* m : *find_material_list()) found.push_back(dynamic_cast<normal_material*>(m));
        return found;
    }

    static polygon_mesh* mesh_named(const std::string& name)
    {
        for (polygon_mesh* m : meshes())
            if (m->name() == name) return m;
        return nullptr;
    }
};

// The same scene with CR LF and with LF line ends.
class mqo_scene_test : public mqo_file_handler_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(mqo_scene_test, reads_materials_textures_and_the_object_tree)
{
    doc().import_other_file(exchange_fixture(GetParam()));

    const auto mats = materials_read();
    ASSERT_EQ(mats.size(), 3u);
    ASSERT_TRUE(mats[0] && mats[1] && mats[2]);
    EXPECT_EQ(mats[0]->name(), "wood");
    EXPECT_EQ(mats[0]->diffuse_color(), color_t<float>(1.0f, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(mats[0]->diffuse(), 0.8f);
    EXPECT_FLOAT_EQ(mats[0]->radiance(), 0.1f);
    EXPECT_FLOAT_EQ(mats[0]->specular(), 0.3f);
    EXPECT_FLOAT_EQ(mats[0]->specular_sharpness(), 5.0f);
    EXPECT_FLOAT_EQ(mats[1]->transparency(), 0.0f) << "the alpha of col is not read";
    EXPECT_FALSE(mats[0]->suspend_thumbnail());

    // One image for the three names of wood.png; the missing bump file gives no layer.
    ASSERT_EQ(find_texture_source_list()->size(), 1);
    auto* image = dynamic_cast<texture_image*>(find_texture_source_list()->at(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->name(), "wood.png");
    EXPECT_EQ(image->filename(), exchange_fixture("tex/wood.png"));
    ASSERT_EQ(mats[0]->textures().size(), 1);
    EXPECT_EQ(mats[0]->textures().at(0)->texture_type(), texture_type::Diffuse);
    EXPECT_EQ(mats[0]->textures().at(0)->source(), image);
    EXPECT_EQ(mats[0]->textures().at(0)->name(), "wood.png");
    ASSERT_EQ(mats[1]->textures().size(), 1);
    EXPECT_EQ(mats[1]->textures().at(0)->source(), image);
    ASSERT_EQ(mats[2]->textures().size(), 1);
    EXPECT_EQ(mats[2]->textures().at(0)->texture_type(), texture_type::Transmission);

    // The tree by depth: base (child (grandchild), sibling), top; nothing after Eof.
    ASSERT_EQ(meshes().size(), 5u);
    polygon_mesh* base = mesh_named("base");
    polygon_mesh* child = mesh_named("child");
    ASSERT_TRUE(base && child);
    EXPECT_EQ(base->parent(), model::root());
    EXPECT_EQ(child->parent(), base);
    EXPECT_EQ(mesh_named("grandchild")->parent(), child);
    EXPECT_EQ(mesh_named("sibling")->parent(), base);
    EXPECT_EQ(mesh_named("top")->parent(), model::root());

    EXPECT_EQ(base->mirror_dir(), mesh_mirror_dir::x);
    EXPECT_EQ(base->subdiv_level(), 2);
    EXPECT_FLOAT_EQ(base->crease_angle(), 59.5f);
    EXPECT_TRUE(base->visible());
    EXPECT_TRUE(base->expand());
    EXPECT_EQ(child->mirror_dir(), mesh_mirror_dir::z);
    EXPECT_FALSE(child->visible());
    EXPECT_FALSE(child->expand());

    // Faces turned over, v flipped, materials from this file's first.
    ASSERT_EQ(base->face_count(), 2);
    const face& t = base->faces()[0];
    EXPECT_EQ(std::vector<int>(t.vertex_indices.begin(), t.vertex_indices.begin() + 3), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(t.uv_list[0], uv(1, 0));
    EXPECT_EQ(t.uv_list[1], uv(1, 1));
    EXPECT_EQ(t.uv_list[2], uv(0, 1));
    EXPECT_EQ(t.material, mats[0]);
    EXPECT_EQ(base->faces()[1].material, mats[1]);
    const face& q = child->faces().at(0);
    EXPECT_EQ(std::vector<int>(q.vertex_indices.begin(), q.vertex_indices.end()), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(q.material, mats[2]);
    // The 2-corner entry is a loose edge after the quad's four.
    ASSERT_EQ(child->edge_count(), 5);
    EXPECT_EQ(child->edges()[4].vertex_indices, (std::array<int, 2>{{0, 2}}));
    EXPECT_EQ(mesh_named("sibling")->faces()[0].material, nullptr);
    EXPECT_EQ(mesh_named("top")->faces()[0].material, nullptr) << "a number beyond the file's materials";
}

INSTANTIATE_TEST_SUITE_P(line_ends, mqo_scene_test, ::testing::Values("scene_crlf.mqo", "scene_lf.mqo"));

TEST_F(mqo_file_handler_test, the_import_is_one_undo_step_that_removes_everything_it_added)
{
    const std::string before = document_summary();
    doc().import_other_file(exchange_fixture("scene_lf.mqo"));
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_EQ(document_summary(), before);
    hist().redo();
    EXPECT_EQ(meshes().size(), 5u);
    EXPECT_EQ(find_material_list()->size(), 3);
}

// An MQO text of `count` one-triangle objects, each the child of the one before,
// named with control characters as another program may name them.
std::string mqo_chain(int count)
{
    std::string text = "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        text += "Object \"o\x01" + std::to_string(i) + "\" {\r\n\tdepth " + std::to_string(i) +
                "\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n"
                "\t}\r\n}\r\n";
    }
    return text + "Eof\r\n";
}

int depth_of(const model* m)
{
    int depth = 0;
    for (; m && m != model::root(); m = m->parent()) ++depth;
    return depth;
}

// The file's nesting is kept at any depth: each object is the child of the one
// before, and the native file keeps that tree through a save and an open.
TEST_F(mqo_file_handler_test, what_an_import_brings_saves_and_opens_again_however_deep_and_whatever_its_names)
{
    constexpr int levels = 1000;
    doc().import_other_file(write_file("deep.mqo", mqo_chain(levels)));
    const auto expect_chain = [&] {
        const std::vector<polygon_mesh*> read = meshes();
        ASSERT_EQ(read.size(), static_cast<std::size_t>(levels));
        for (int i = 0; i < levels; ++i) {
            ASSERT_EQ(read[i]->name(), "o\x01" + std::to_string(i));
            ASSERT_EQ(read[i]->parent(), i == 0 ? model::root() : static_cast<model*>(read[i - 1])) << i;
        }
        EXPECT_EQ(depth_of(read.back()), levels);
    };
    expect_chain();
    const std::string saved = path_in_folder("deep.pelarn");
    doc().save(saved);
    doc().load(saved);
    expect_chain();
}

TEST_F(mqo_file_handler_test, materials_append_after_the_lists_items_and_faces_count_from_the_files_first)
{
    doc().import_other_file(exchange_fixture("scene_lf.mqo"));
    doc().import_other_file(exchange_fixture("scene_crlf.mqo"));
    const auto mats = materials_read();
    ASSERT_EQ(mats.size(), 6u);
    EXPECT_EQ(meshes().size(), 10u);
    // Two loads of one file make two images.
    EXPECT_EQ(find_texture_source_list()->size(), 2);
    EXPECT_EQ(meshes()[5]->faces()[0].material, mats[3]);
}

struct mqo_segment_case {
    int segment;
    int level;
};

class mqo_segment_test : public mqo_file_handler_test, public ::testing::WithParamInterface<mqo_segment_case> {};

TEST_P(mqo_segment_test, gives_the_subdivision_level)
{
    doc().import_other_file(
        mqo_file("Object \"o\" {\n\tsegment " + std::to_string(GetParam().segment) + "\n}\n"));
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes()[0]->subdiv_level(), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(cases, mqo_segment_test,
                         ::testing::Values(mqo_segment_case{0, 0}, mqo_segment_case{1, 0}, mqo_segment_case{2, 1},
                                           mqo_segment_case{3, 1}, mqo_segment_case{4, 2}, mqo_segment_case{7, 2},
                                           mqo_segment_case{8, 3}, mqo_segment_case{16, 3}));

TEST_F(mqo_file_handler_test, mirror_axis_overrides_mirror_in_file_order)
{
    doc().import_other_file(mqo_file("Object \"a\" {\n mirror 1\n mirror_axis 4\n}\n"
                                     "Object \"b\" {\n mirror 0\n mirror_axis 2\n}\n"
                                     "Object \"c\" {\n mirror_axis 3\n}\n"
                                     "Object \"d\" {\n mirror 2\n}\n"));
    const auto m = meshes();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0]->mirror_dir(), mesh_mirror_dir::z);
    EXPECT_EQ(m[1]->mirror_dir(), mesh_mirror_dir::y);
    EXPECT_EQ(m[2]->mirror_dir(), mesh_mirror_dir::z);
    EXPECT_EQ(m[3]->mirror_dir(), mesh_mirror_dir::x);
}

// "Vector" N "[" B "]", the two bytes after it, then N records of three floats.
std::string bvertex_chunk(int n, int bytes, const std::vector<float>& values)
{
    std::string s = "\tBVertex 1 {\r\n\t\tVector " + std::to_string(n) + " [" + std::to_string(bytes) + "]\r\n";
    for (float f : values) {
        unsigned char b[4];
        std::memcpy(b, &f, 4);  // the machine is little-endian, as the format
        s.append(reinterpret_cast<const char*>(b), 4);
    }
    return s + "\r\n\t}\r\n";
}

TEST_F(mqo_file_handler_test, a_binary_vertex_chunk_sets_the_positions)
{
    doc().import_other_file(mqo_file("Object \"b\" {\r\n" + bvertex_chunk(3, 36, {0, 0, 0, 1, 0, 0, 0, 1.5f, -2}) +
                                     "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\n"));
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0]->vertex_count(), 3);
    EXPECT_EQ(m[0]->vertices()[2].pos, vector(0, 1.5f, -2));
    EXPECT_EQ(m[0]->vertices()[2].orgpos, vector(0, 1.5f, -2));
}

struct mqo_bad_case {
    const char* name;
    std::string body;  // after the header; the whole file when `with_header` is false
    bool with_header;
    const char* message;
    // What the message names after its reason: the object or material, or nothing
    // but the file when the fault lies outside them.
    const char* concerns = "";
};

class mqo_bad_file_test : public mqo_file_handler_test, public ::testing::WithParamInterface<mqo_bad_case> {};

TEST_P(mqo_bad_file_test, fails_and_leaves_the_document_as_it_was)
{
    add_mesh("kept", unit_cube_positions(), unit_cube_faces());
    const std::string before = document_summary();
    const int steps = hist().count();
    // A complete material and object come before the fault: neither may stay.
    const std::string good = "Material 1 {\r\n\t\"m\" col(1 0 0 1)\r\n}\r\n"
                             "Object \"complete\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
                             "\tface 1 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t}\r\n}\r\n";
    const std::string path = GetParam().with_header ? mqo_file(good + GetParam().body)
                                                    : write_file("in.mqo", GetParam().body);
    try {
        doc().import_other_file(path);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        const std::string concerns = GetParam().concerns;
        EXPECT_EQ(message_of(e), GetParam().message + (concerns.empty() ? "" : " in " + concerns) +
                                     (concerns.empty() ? " in \"" : " of \"") + path + "\"");
    }
    EXPECT_EQ(document_summary(), before);
    EXPECT_EQ(hist().count(), steps);
}

std::string object_with(const std::string& items) { return "Object \"bad\" {\r\n" + items + "}\r\n"; }

INSTANTIATE_TEST_SUITE_P(
    cases, mqo_bad_file_test,
    ::testing::Values(
        mqo_bad_case{"version", "Metasequoia Document\r\nFormat Text Ver 1.1\r\n", false, "invalid mqo header in line 2"},
        mqo_bad_case{"version_cut_short", "Metasequoia Document\r\nFormat Text Ver 1.0x\r\n", false,
                     "invalid mqo header in line 2"},
        mqo_bad_case{"version_two_signs", "Metasequoia Document\r\nFormat Text Ver +-1\r\n", false,
                     "invalid mqo header in line 2"},
        mqo_bad_case{"lower_case", "metasequoia Document\r\nFormat Text Ver 1.0\r\n", false, "invalid mqo header in line 1"},
        mqo_bad_case{"empty", "", false, "invalid mqo header in line 1"},
        mqo_bad_case{"material_count", "Material x {\r\n}\r\n", true, "failed to read material count in line 17"},
        // A count is a whole number by the number rule, never read from its leading
        // digits (which left "Material 0x2" with no materials, its faces with none).
        mqo_bad_case{"material_count_hex", "Material 0x2 {\r\n\t\"a\"\r\n\t\"b\"\r\n}\r\n", true,
                     "failed to read material count in line 17"},
        mqo_bad_case{"material_count_fraction", "Material 1.5 {\r\n\t\"a\"\r\n}\r\n", true,
                     "failed to read material count in line 17"},
        mqo_bad_case{"material_count_beyond_range", "Material -2e39 {\r\n}\r\n", true,
                     "failed to read material count in line 17"},
        mqo_bad_case{"material_count_exponent", "Material -2e-0 {\r\n}\r\n", true,
                     "failed to read material count in line 17"},
        mqo_bad_case{"material_count_too_large", "Material 99999999999999999999 {\r\n}\r\n", true,
                     "failed to read material count in line 17"},
        mqo_bad_case{"material_name", "Material 1 {\r\n\tcol(1 1 1 1)\r\n}\r\n", true,
                     "failed to read material name in line 18"},
        mqo_bad_case{"depth", "Object \"a\" {\r\n\tdepth 0\r\n}\r\nObject \"b\" {\r\n\tdepth 2\r\n}\r\n", true,
                     "invalid object depth in line 21", "object \"b\""},
        mqo_bad_case{"face_count", object_with("\tface {\r\n\t}\r\n"), true, "error in reading face count in line 18",
                     "object \"bad\""},
        mqo_bad_case{"face_count_hex", object_with("\tface 0x1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n"), true,
                     "error in reading face count in line 18", "object \"bad\""},
        mqo_bad_case{"face_count_beyond_range", object_with("\tface -2e39 {\r\n\t}\r\n"), true,
                     "error in reading face count in line 18", "object \"bad\""},
        mqo_bad_case{"face_count_exponent", object_with("\tface -2e-0 {\r\n\t}\r\n"), true,
                     "error in reading face count in line 18", "object \"bad\""},
        mqo_bad_case{"face_count_fraction", object_with("\tface 1.5 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n"), true,
                     "error in reading face count in line 18", "object \"bad\""},
        mqo_bad_case{"corner_count_fraction", object_with("\tface 1 {\r\n\t\t3.5 V(0 1 2)\r\n\t}\r\n"), true,
                     "error in reading vertex count of a face in line 19", "object \"bad\""},
        mqo_bad_case{"corner_count", object_with("\tface 1 {\r\n\t\tV(0 1 2)\r\n\t}\r\n"), true,
                     "error in reading vertex count of a face in line 19", "object \"bad\""},
        mqo_bad_case{"indices", object_with("\tface 1 {\r\n\t\t3 V(0 1)\r\n\t}\r\n"), true,
                     "error in reading vertex indices of a face in line 19", "object \"bad\""},
        mqo_bad_case{"angle_count", object_with("\tface 1 {\r\n\t\t5 V(0 1 2 3 4)\r\n\t}\r\n"), true,
                     "invalid angle count of a face in line 19", "object \"bad\""},
        mqo_bad_case{"index_range",
                     object_with("\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
                                 "\tface 1 {\r\n\t\t3 V(0 1 3)\r\n\t}\r\n"),
                     true, "invalid vertex index of a face in line 24", "object \"bad\""},
        mqo_bad_case{"negative_index", object_with("\tvertex 1 {\r\n\t\t0 0 0\r\n\t}\r\n\tface 1 {\r\n\t\t2 V(0 -1)\r\n\t}\r\n"),
                     true, "invalid vertex index of a face in line 22", "object \"bad\""},
        // The face that names no vertex, after a list cut short left out the ones past it.
        mqo_bad_case{"index_after_a_cut",
                     object_with("\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\tx\r\n\t}\r\n"
                                 "\tface 3 {\r\n\t\t3 V(0 1 2)\r\n\t\t2 V(0 2)\r\n\t\t2 V(1 -1)\r\n\t}\r\n"),
                     true, "invalid vertex index of a face in line 26", "object \"bad\""},
        mqo_bad_case{"bvertex_size", object_with(bvertex_chunk(3, 35, {0, 0, 0, 1, 0, 0, 0, 1, 0})), true,
                     "invalid byte size of BVertex chunk in line 19", "object \"bad\""},
        mqo_bad_case{"bvertex_negative", object_with("\tBVertex 1 {\r\n\t\tVector -1 [-12]\r\n\t}\r\n"), true,
                     "invalid byte size of BVertex chunk in line 19", "object \"bad\""},
        mqo_bad_case{"bvertex_overflow",
                     object_with("\tBVertex 1 {\r\n\t\tVector 1537228672809129301 [-1"
                                 "8446744073709551604]\r\n\t}\r\n"),
                     true, "invalid byte size of BVertex chunk in line 19", "object \"bad\""},
        mqo_bad_case{"bvertex_beyond_the_file", object_with("\tBVertex 1 {\r\n\t\tVector 100000000 [1200000000]\r\n"),
                     true, "invalid byte size of BVertex chunk in line 19", "object \"bad\""},
        mqo_bad_case{"bvertex_chunk", object_with("\tBVertex 1 {\r\n\t\tNormal 1 [12]\r\n\t}\r\n"), true,
                     "unknown chunk inside BVertex in line 19", "object \"bad\""},
        mqo_bad_case{"bvertex_position", object_with(bvertex_chunk(1, 12, {0, std::numeric_limits<float>::infinity(), 0})),
                     true, "invalid vertex position in BVertex chunk in line 19", "object \"bad\""},
        mqo_bad_case{"skip", "Object \"bad\" {\r\n\tBlob {\r\n\t\t{ }\r\n", true, "eof during skipping a chunk in line 18",
                     "object \"bad\""},
        mqo_bad_case{"mirror_axis", object_with("\tmirror_axis 7\r\n"), true, "invalid mesh_mirror_dir in line 18",
                     "object \"bad\""}),
    [](const ::testing::TestParamInfo<mqo_bad_case>& info) { return std::string(info.param.name); });

// A slot of the file that holds a number: the line that holds it, with "@" where the
// number stands, and what the slot keeps when that is no number.
struct mqo_slot_case {
    const char* name;
    // Which line of the file template it replaces: a material line, an item of
    // object "b", or the groups after the corners of b's first face.
    enum { material, object_item, face_groups } place;
    const char* line;
    // What the warning calls the slot.
    const char* item;
    bool whole;
    std::function<void(const polygon_mesh& b, const normal_material& m)> keeps;
    // For a line without "@": what the warning says after the line's quote.
    const char* said = nullptr;
};

void PrintTo(const mqo_slot_case& c, std::ostream* os) { *os << c.name; }

class mqo_slot_test : public mqo_file_handler_test, public ::testing::WithParamInterface<mqo_slot_case> {
protected:
    // Object "b" under "a" at depth 1, with two faces; the second names material "n".
    static std::string file_text(const mqo_slot_case& c, const std::string& line)
    {
        return file_text(c.place == mqo_slot_case::material ? line : " \"m\"",
                         c.place == mqo_slot_case::object_item ? line : " shading 1",
                         c.place == mqo_slot_case::face_groups ? line : "M(0) UV(0 0 1 0 1 1)");
    }
    static std::string file_text(const std::string& material_line, const std::string& object_item,
                                 const std::string& face_groups)
    {
        return "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 2 {\n" + material_line +
               "\n \"n\" col(0 0 1 1)\n}\n"
               "Object \"a\" {\n depth 0\n}\n"
               "Object \"b\" {\n" + object_item +
               "\n vertex 3 {\n  0 0 0\n  1 0 0\n  0 1 0\n }\n face 2 {\n  3 V(0 1 2) " + face_groups +
               "\n  3 V(0 2 1) M(1)\n }\n}\nEof\n";
    }

    // The warning about `line` of `text` read from `path`: the file, the line's number
    // and its quote by the first 40 bytes, then `said`.
    static std::string warning_about(const std::string& path, const std::string& text, const std::string& line,
                                     const std::string& said)
    {
        const std::size_t start = text.rfind('\n', text.find(line)) + 1;
        const std::string whole_line = text.substr(start, text.find('\n', start) - start);
        const std::string quoted = whole_line.size() > 40 ? whole_line.substr(0, 40) + "..." : whole_line;
        const auto line_number = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1;
        return "\"" + path + "\": line " + std::to_string(line_number) + " \"" + quoted + "\": " + said;
    }

    // What every case keeps besides its slot: both materials, the second "n" blue,
    // and b's two faces, the second with material "n".
    static void expect_the_rest_read(const mqo_slot_case& c)
    {
        const std::vector<normal_material*> mats = materials_read();
        ASSERT_EQ(mats.size(), 2u);
        EXPECT_EQ(mats[1]->diffuse_color(), color_t<float>(0, 0, 1));
        const polygon_mesh* b = mesh_named("b");
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->face_count(), 2);
        EXPECT_EQ(b->faces()[1].material, mats[1]);
        c.keeps(*b, *mats[0]);
    }
};

// Every slot that holds a number, given a field that is no number: the slot keeps
// what it had, a warning names the file, the line, the slot and the field, and the
// rest of the file is read as written (the face's later groups, the next face, the
// next material).
TEST_P(mqo_slot_test, a_field_that_is_no_number_keeps_the_slot_and_is_warned)
{
    const mqo_slot_case& c = GetParam();
    std::vector<const char*> spellings = {"+-1", "+-0", "+-.5", "+-nan", "x", "-+1", "++1", "--1"};
    // Numbers that are no whole numbers, never read from their leading digits.
    if (c.whole) spellings.insert(spellings.end(), {"1.5", "0x1", "-2e39", "-2e-0", "1e0", "99999999999999999999"});
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        reset();
        std::string line = c.line;
        line.replace(line.find('@'), 1, spelling);
        const std::string text = file_text(c, line);
        const std::string path = write_file("in.mqo", text);
        caught_warnings caught;
        doc().import_other_file(path);
        EXPECT_EQ(caught.texts, std::vector<std::string>{warning_about(
                                    path, text, line,
                                    c.item + std::string(" holds \"") + spelling + "\", which is no " +
                                        (c.whole ? "whole number" : "number") + ": left as it was")});
        expect_the_rest_read(c);
    }
}

class mqo_slot_edge_test : public mqo_slot_test {};

// A slot that ends before it holds the numbers it needs, and a face's group left open
// or nested: each is warned naming its line, the slot keeps what it had (a UV group
// the corners it gives), and the groups after it and the next face are read as
// written.
TEST_P(mqo_slot_edge_test, is_warned_and_what_follows_is_read_as_written)
{
    const mqo_slot_case& c = GetParam();
    const std::string text = file_text(c, c.line);
    const std::string path = write_file("in.mqo", text);
    caught_warnings caught;
    doc().import_other_file(path);
    if (c.said)
        EXPECT_EQ(caught.texts, std::vector<std::string>{warning_about(path, text, c.line, c.item + std::string(" ") + c.said)});
    else
        EXPECT_EQ(caught.texts, std::vector<std::string>{});
    expect_the_rest_read(c);
}

// The first face as the file gives it (M(0) UV(0 0 1 0 1 1)) keeps its material and uvs.
void expect_first_face_as_written(const polygon_mesh& b, const normal_material& m)
{
    const face& f = b.faces()[0];
    EXPECT_EQ(f.material, &m);
    EXPECT_EQ(f.uv_list[0], uv(1, 0));
    EXPECT_EQ(f.uv_list[1], uv(1, 1));
    EXPECT_EQ(f.uv_list[2], uv(0, 1));
}

INSTANTIATE_TEST_SUITE_P(
    slots, mqo_slot_test,
    ::testing::Values(
        mqo_slot_case{"depth", mqo_slot_case::object_item, " depth @", "\"depth\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) {
                          EXPECT_EQ(b.parent(), model::root()) << "without a depth, the sibling of the one before";
                          expect_first_face_as_written(b, m);
                      }},
        mqo_slot_case{"folding", mqo_slot_case::object_item, " folding @", "\"folding\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) { EXPECT_EQ(b.expand(), polygon_mesh().expand()); }},
        mqo_slot_case{"segment", mqo_slot_case::object_item, " segment @", "\"segment\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) {
                          EXPECT_EQ(b.subdiv_level(), polygon_mesh().subdiv_level());
                      }},
        mqo_slot_case{"visible", mqo_slot_case::object_item, " visible @", "\"visible\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) { EXPECT_TRUE(b.visible()); }},
        mqo_slot_case{"mirror", mqo_slot_case::object_item, " mirror @", "\"mirror\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) {
                          EXPECT_EQ(b.mirror_dir(), polygon_mesh().mirror_dir());
                      }},
        mqo_slot_case{"mirror_axis", mqo_slot_case::object_item, " mirror 1 mirror_axis @",
                      "\"mirror_axis\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) {
                          EXPECT_EQ(b.mirror_dir(), mesh_mirror_dir::x);
                      }},
        mqo_slot_case{"facet", mqo_slot_case::object_item, " facet @", "\"facet\" of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material&) {
                          EXPECT_EQ(b.crease_angle(), polygon_mesh().crease_angle());
                      }},
        mqo_slot_case{"scale", mqo_slot_case::object_item, " scale 1 @ 1", "\"scale\" of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); }},
        mqo_slot_case{"patch", mqo_slot_case::object_item, " patch @", "\"patch\" of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); }},
        // The count of a vertex list is not used; the field is passed over whole, not
        // read from its digits with the rest taken for a coordinate.
        mqo_slot_case{"vertex_count", mqo_slot_case::object_item, " vertex @ {\n  5 5 5\n }", "\"vertex\" of object \"b\"",
                      true, [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); }},
        mqo_slot_case{"col", mqo_slot_case::material, " \"m\" col(@ 0 0 1) dif(0.25)", "\"col\" of material \"m\"",
                      false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.diffuse_color(), normal_material().diffuse_color());
                          EXPECT_EQ(m.diffuse(), 0.25f) << "the attribute after it";
                      }},
        mqo_slot_case{"col_blue", mqo_slot_case::material, " \"m\" col(0 0 @ 1)", "\"col\" of material \"m\"",
                      false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.diffuse_color(), normal_material().diffuse_color());
                      }},
        mqo_slot_case{"dif", mqo_slot_case::material, " \"m\" dif(@)", "\"dif\" of material \"m\"", false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.diffuse(), normal_material().diffuse());
                      }},
        mqo_slot_case{"emi", mqo_slot_case::material, " \"m\" emi(@)", "\"emi\" of material \"m\"", false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.radiance(), normal_material().radiance());
                      }},
        mqo_slot_case{"spc", mqo_slot_case::material, " \"m\" spc(@)", "\"spc\" of material \"m\"", false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.specular(), normal_material().specular());
                      }},
        mqo_slot_case{"power", mqo_slot_case::material, " \"m\" power(@)", "\"power\" of material \"m\"", false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.specular_sharpness(), normal_material().specular_sharpness());
                      }},
        mqo_slot_case{"material_group", mqo_slot_case::face_groups, "M(@) UV(0 0 1 0 1 1)",
                      "\"M\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) {
                          const face& f = b.faces()[0];
                          EXPECT_EQ(f.material, nullptr);
                          EXPECT_EQ(f.uv_list[0], uv(1, 0)) << "the UV group after it is read";
                          EXPECT_EQ(f.uv_list[1], uv(1, 1));
                          EXPECT_EQ(f.uv_list[2], uv(0, 1));
                      }},
        mqo_slot_case{"uv_group", mqo_slot_case::face_groups, "M(0) UV(0 0 1 @ 1 1)",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) {
                          const face& f = b.faces()[0];
                          EXPECT_EQ(f.material, &m);
                          for (int k = 0; k < 3; ++k) EXPECT_EQ(f.uv_list[k], uv(0, 1)) << k;
                      }},
        mqo_slot_case{"color_group", mqo_slot_case::face_groups, "M(0) UV(0 0 1 0 1 1) COL(@ 1 1)",
                      "\"COL\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); }}),
    [](const ::testing::TestParamInfo<mqo_slot_case>& info) { return std::string(info.param.name); });

// The first face with the material "m" and the uvs given in file order (u v per
// corner), as it is stored: turned over, v flipped.
void expect_first_face_with(const polygon_mesh& b, const normal_material* m, std::vector<float> file_uvs)
{
    const face& f = b.faces()[0];
    EXPECT_EQ(f.material, m);
    for (int k = 0; k < 3; ++k) {
        const int corner = 2 - k;
        EXPECT_EQ(f.uv_list[k], uv(file_uvs[2 * corner], 1.0f - file_uvs[2 * corner + 1])) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    edges, mqo_slot_edge_test,
    ::testing::Values(
        mqo_slot_case{"col_of_two", mqo_slot_case::material, " \"m\" col(0 1) dif(0.25)", "\"col\" of material \"m\"",
                      false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.diffuse_color(), normal_material().diffuse_color());
                          EXPECT_EQ(m.diffuse(), 0.25f) << "the attribute after it";
                      },
                      "holds 2 numbers where 3 are needed: left as it was"},
        mqo_slot_case{"col_empty", mqo_slot_case::material, " \"m\" col( ) dif(0.25)", "\"col\" of material \"m\"",
                      false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.diffuse_color(), normal_material().diffuse_color());
                          EXPECT_EQ(m.diffuse(), 0.25f);
                      },
                      "holds no number where 3 are needed: left as it was"},
        // The alpha is not read: three numbers are a colour.
        mqo_slot_case{"col_of_three", mqo_slot_case::material, " \"m\" col(1 0.5 0)", "", false,
                      [](const polygon_mesh&, const normal_material& m) {
                          EXPECT_EQ(m.diffuse_color(), color_t<float>(1, 0.5f, 0));
                      }},
        mqo_slot_case{"uv_of_fewer_corners", mqo_slot_case::face_groups, "M(0) UV(0.25 0.5 1 0)",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) {
                          expect_first_face_with(b, &m, {0.25f, 0.5f, 1, 0, 0, 0});
                      },
                      "holds 4 numbers where 6 are needed: the rest taken as 0"},
        // A group that the line's end leaves open and short takes no number of the
        // next line: the next face is read as written.
        mqo_slot_case{"uv_of_fewer_corners_open_at_the_line_end", mqo_slot_case::face_groups, "M(0) UV(0.25 0.5 1 0",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) {
                          expect_first_face_with(b, &m, {0.25f, 0.5f, 1, 0, 0, 0});
                      },
                      "holds 4 numbers where 6 are needed: the rest taken as 0 (and 1 more in this line)"},
        mqo_slot_case{"uv_of_an_odd_count", mqo_slot_case::face_groups, "M(0) UV(0.25 0.5 1 0 0.75) COL(1 1 1)",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) {
                          expect_first_face_with(b, &m, {0.25f, 0.5f, 1, 0, 0.75f, 0});
                      },
                      "holds 5 numbers where 6 are needed: the rest taken as 0"},
        mqo_slot_case{"color_group_of_fewer_corners", mqo_slot_case::face_groups, "M(0) UV(0 0 1 0 1 1) COL(1 1)",
                      "\"COL\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); },
                      "holds 2 numbers where 3 are needed: left as it was"},
        mqo_slot_case{"material_group_left_open", mqo_slot_case::face_groups, "M(0 UV(0 0 1 0 1 1)",
                      "\"M\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); },
                      "has no \")\": closed before \"UV(\""},
        mqo_slot_case{"material_group_open_at_the_line_end", mqo_slot_case::face_groups, "M(0",
                      "\"M\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_with(b, &m, {0, 0, 0, 0, 0, 0}); },
                      "has no \")\": closed at the end of the line"},
        mqo_slot_case{"uv_group_left_open", mqo_slot_case::face_groups, "M(0) UV(0 0 1 0 1 1 COL(1 1 1)",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); },
                      "has no \")\": closed before \"COL(\""},
        mqo_slot_case{"uv_group_open_at_the_line_end", mqo_slot_case::face_groups, "M(0) UV(0 0 1 0 1 1",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); },
                      "has no \")\": closed at the end of the line"},
        mqo_slot_case{"color_group_open_at_the_line_end", mqo_slot_case::face_groups, "M(0) UV(0 0 1 0 1 1) COL(1 1 1",
                      "\"COL\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material& m) { expect_first_face_as_written(b, m); },
                      "has no \")\": closed at the end of the line"},
        // A nested group is passed over whole: the groups after it are read.
        mqo_slot_case{"material_group_nested", mqo_slot_case::face_groups, "M((0)) UV(0 0 1 0 1 1)",
                      "\"M\" of a face of object \"b\"", true,
                      [](const polygon_mesh& b, const normal_material&) {
                          expect_first_face_with(b, nullptr, {0, 0, 1, 0, 1, 1});
                      },
                      "holds \"(0\", which is no whole number: left as it was"},
        mqo_slot_case{"uv_group_nested", mqo_slot_case::face_groups, "M(0) UV((0 0) 1 0 1 1) COL(1 1 1)",
                      "\"UV\" of a face of object \"b\"", false,
                      [](const polygon_mesh& b, const normal_material& m) {
                          expect_first_face_with(b, &m, {0, 0, 0, 0, 0, 0});
                      },
                      "holds \"(0\", which is no number: left as it was"}),
    [](const ::testing::TestParamInfo<mqo_slot_case>& info) { return std::string(info.param.name); });

TEST_F(mqo_file_handler_test, a_missing_file_fails_with_its_path)
{
    const std::string path = path_in_folder("missing.mqo");
    EXPECT_THROW_MESSAGE(doc().import_other_file(path), std::runtime_error,
                         "failed to open mqo file '" + path + "'");
}

TEST_F(mqo_file_handler_test, skipped_blocks_and_unknown_tokens_do_not_stop_the_reading)
{
    // A Scene block ends at its first "}", so the rest of a nested block is read as
    // top-level tokens; a Blob is skipped whole, whatever its bytes.
    doc().import_other_file(mqo_file("Scene {\r\n\tdirlights 1 {\r\n\t\tlight {\r\n\t\t}\r\n\t}\r\n}\r\n"
                                     "Unknown 3 4 5\r\nBackImage {\r\n}\r\n"
                                     "Object \"o\" {\r\n\tBlob {\r\n\t\t{ \x01\xff } Object\r\n\t}\r\n\tpatch 3\r\n"
                                     "\tunknown_item 9\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
                                     "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\n"));
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->name(), "o");
    EXPECT_EQ(m[0]->face_count(), 1);
}

TEST_F(mqo_file_handler_test, a_second_vertex_chunk_replaces_the_first)
{
    doc().import_other_file(mqo_file("Object \"o\" {\n\tvertex 1 {\n\t\t5 5 5\n\t}\n"
                                     "\tvertex 2 {\n\t\t1 2 3\n\t\t4 5 6\n\t}\n}\n"));
    ASSERT_EQ(meshes().size(), 1u);
    ASSERT_EQ(meshes()[0]->vertex_count(), 2);
    EXPECT_EQ(meshes()[0]->vertices()[0].pos, vector(1, 2, 3));
}

// A coordinate that is not finite as a float reads as 0 and the object keeps every
// vertex and face; one warning names the file, the first such line and how many more.
TEST_F(mqo_file_handler_test, an_object_with_a_minus_inf_coordinate_keeps_all_its_vertices_and_faces)
{
    const std::string path = mqo_file("Object \"o\" {\r\n\tvertex 5 {\r\n\t\t0 0 0\r\n\t\t1 -inf 0\r\n"
                                      "\t\t1 1 0\r\n\t\t0 1 nan\r\n\t\t2 2 2\r\n\t}\r\n"
                                      "\tface 2 {\r\n\t\t3 V(0 1 2)\r\n\t\t4 V(0 2 3 4)\r\n\t}\r\n}\r\n"
                                      "Object \"p\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
                                      "\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n");
    caught_warnings caught;
    doc().import_other_file(path);
    const polygon_mesh* o = mesh_named("o");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->vertex_count(), 5);
    EXPECT_EQ(o->face_count(), 2);
    EXPECT_EQ(o->vertices()[1].pos, vector(1, 0, 0));
    EXPECT_EQ(o->vertices()[3].pos, vector(0, 1, 0));
    EXPECT_EQ(o->vertices()[4].pos, vector(2, 2, 2));
    ASSERT_NE(mesh_named("p"), nullptr);
    EXPECT_EQ(mesh_named("p")->face_count(), 1);
    EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": line 7 \"\\t\\t1 -inf 0\" holds a number that "
                                                     "is not finite as a float, read as 0 (and in 1 more line)"});
}

struct mqo_cut_case {
    const char* name;
    // The vertex lines of object "cut", after its first two vertices.
    const char* rest;
    // What the warning says after the file: the line, the token and what was lost.
    const char* warning;
};

class mqo_cut_vertex_list_test : public mqo_file_handler_test, public ::testing::WithParamInterface<mqo_cut_case> {};

// A vertex list ends at a token that is no number; the object is read on, its faces
// and lines that name vertices past the end are left out, and a warning names the
// line, the object and what it lost. The objects after it are read whole.
TEST_P(mqo_cut_vertex_list_test, is_named_in_a_warning_that_counts_what_it_lost)
{
    const std::string path = mqo_file(std::string("Object \"cut\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n") +
                                      GetParam().rest +
                                      "\tface 4 {\r\n\t\t3 V(0 1 2)\r\n\t\t2 V(0 1)\r\n\t\t2 V(1 3)\r\n"
                                      "\t\t4 V(0 1 2 3)\r\n\t}\r\n}\r\n"
                                      "Object \"next\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n"
                                      "\t}\r\n\tface 1 {\r\n\t\t3 V(0 1 2)\r\n\t}\r\n}\r\nEof\r\n");
    caught_warnings caught;
    doc().import_other_file(path);
    const polygon_mesh* cut = mesh_named("cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->vertex_count(), 2);
    EXPECT_EQ(cut->face_count(), 0);
    // The loose line between the two vertices read stays.
    EXPECT_EQ(cut->edges().size(), 1u);
    ASSERT_NE(mesh_named("next"), nullptr);
    EXPECT_EQ(mesh_named("next")->vertex_count(), 3);
    EXPECT_EQ(mesh_named("next")->face_count(), 1);
    EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": " + GetParam().warning});
}

INSTANTIATE_TEST_SUITE_P(
    cases, mqo_cut_vertex_list_test,
    ::testing::Values(
        mqo_cut_case{"word", "\t\tabc 1 0\r\n\t\t0 1 0\r\n\t}\r\n",
                     "line 8 \"\\t\\tabc 1 0\": the vertex list of object \"cut\" ends at \"abc\", which is no "
                     "number: 2 vertices read; left out for naming vertices past them: 2 faces and 1 line"},
        mqo_cut_case{"in_a_triple", "\t\t1 1 )\r\n\t\t0 1 0\r\n\t}\r\n",
                     "line 8 \"\\t\\t1 1 )\": the vertex list of object \"cut\" ends at \")\", which is no "
                     "number: 2 vertices read; left out for naming vertices past them: 2 faces and 1 line"},
        mqo_cut_case{"closed_in_a_triple", "\t\t1 1 }\r\n",
                     "line 8 \"\\t\\t1 1 }\": the vertex list of object \"cut\" ends at \"}\", which is no "
                     "number: 2 vertices read; left out for naming vertices past them: 2 faces and 1 line"}),
    [](const ::testing::TestParamInfo<mqo_cut_case>& info) { return std::string(info.param.name); });

// A later vertex chunk replaces the list an earlier one gave, also one cut short: the
// binary chunk after it gives every vertex the faces name, so nothing is left out and
// no warning tells of the cut.
TEST_F(mqo_file_handler_test, a_binary_chunk_after_a_cut_vertex_list_keeps_every_face)
{
    const std::string path =
        mqo_file("Object \"o\" {\r\n\tvertex 4 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\tabc 1 0\r\n\t}\r\n" +
                 bvertex_chunk(4, 48, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}) +
                 "\tface 3 {\r\n\t\t3 V(0 1 2)\r\n\t\t4 V(0 1 2 3)\r\n\t\t2 V(1 3)\r\n\t}\r\n}\r\nEof\r\n");
    caught_warnings caught;
    doc().import_other_file(path);
    const polygon_mesh* o = mesh_named("o");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->vertex_count(), 4);
    EXPECT_EQ(o->vertices()[3].pos, vector(0, 1, 0));
    EXPECT_EQ(o->face_count(), 2);
    EXPECT_TRUE(caught.texts.empty()) << caught.texts.front();
}

// A texture file whose name no document name can hold (U+FFFE) leaves out its layer,
// as a picture that cannot be read does; the material's other layers, the material
// and the objects come in.
TEST_F(mqo_file_handler_test, a_texture_name_the_document_refuses_leaves_out_only_its_layer)
{
    const std::string refused = "wood\xEF\xBF\xBE.png";
    std::filesystem::copy_file(exchange_fixture("tex/wood.png"), path_in_folder(refused));
    std::filesystem::copy_file(exchange_fixture("tex/wood.png"), path_in_folder("wood.png"));
    doc().import_other_file(mqo_file("Material 1 {\r\n\t\"m\" col(1 1 1 1) tex(\"" + refused +
                                     "\") bump(\"wood.png\")\r\n}\r\n"
                                     "Object \"o\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
                                     "\tface 1 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t}\r\n}\r\nEof\r\n"));
    const std::vector<normal_material*> mats = materials_read();
    ASSERT_EQ(mats.size(), 1u);
    ASSERT_EQ(mats[0]->textures().size(), 1u);
    EXPECT_EQ(mats[0]->textures()[0]->texture_type(), texture_type::Bump);
    EXPECT_EQ(mats[0]->textures()[0]->name(), "wood.png");
    EXPECT_EQ(find_texture_source_list()->size(), 1);
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_EQ(meshes()[0]->face_count(), 1);
}

TEST_F(mqo_file_handler_test, opening_a_bad_file_leaves_the_open_document_untouched)
{
    expect_failed_open_keeps_the_document("bad.mqo", "Metasequoia Document\nFormat Text Ver 1.0\nMaterial x\n");
}

} // namespace
} // namespace pelarn::test
