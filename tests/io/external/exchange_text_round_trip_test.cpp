// Every text an export writes reads back as the same text, or, where the format
// cannot hold it, in a form that reads back as one text, with a warning naming the
// file; the geometry around it is never disturbed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/external/exchange_test.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_image.h"

namespace pelarn::test {
namespace {

// A name and what the import gives back for it; the same text unless the format
// cannot hold it, which a warning tells. An empty name is held by none: it comes
// back as the name a new item has, written "" here.
struct name_case {
    const char* label;
    std::string name;
    std::string read_back;
    bool warned;
};

// The name a new item of the document has, for "".
std::string named(const std::string& read_back)
{
    return read_back.empty() ? polygon_mesh().name() : read_back;
}

void PrintTo(const name_case& c, std::ostream* out)
{
    *out << c.label;
}

class exchange_text_round_trip_test : public exchange_test {
protected:
    // Two cubes, the first named `name` and the second after it, each with its
    // faces on a material of the same name.
    void add_two_cubes(const std::string& name)
    {
        const std::string names[] = {name, "after"};
        for (const std::string& n : names) {
            normal_material* m = add_material();
            m->set_name(n);
            std::vector<face> faces = unit_cube_faces();
            for (face& f : faces) f.material = m;
            add_mesh(n, unit_cube_positions(), faces);
        }
    }

    // Saves to `file_name`, empties the document and imports the file again; the
    // save's warnings of texts it changed or left out (not the one of what the format
    // leaves out of any document).
    std::vector<std::string> round_trip(const std::string& file_name)
    {
        const std::string path = path_in_folder(file_name);
        doc().save(path);
        std::vector<std::string> saved;
        for (const std::string& w : warnings)
            if (w.rfind("\"" + path + "\": ", 0) == 0) saved.push_back(w);
        reset();
        warnings.clear();
        doc().import_other_file(path);
        return saved;
    }

    // The meshes came back whole: two cubes, the second still named "after".
    void expect_two_cubes(const std::string& first_name)
    {
        const std::vector<polygon_mesh*> m = meshes();
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(m[0]->name(), first_name);
        EXPECT_EQ(m[1]->name(), "after");
        for (const polygon_mesh* mesh : m) {
            EXPECT_EQ(mesh->vertex_count(), 8);
            EXPECT_EQ(mesh->face_count(), 6);
        }
    }

    caught_warnings caught;
    std::vector<std::string>& warnings = caught.texts;
};

class obj_name_round_trip_test : public exchange_text_round_trip_test,
                                 public ::testing::WithParamInterface<name_case> {};

// A group name ends at the line end, and the reader drops the blanks before it.
TEST_P(obj_name_round_trip_test, a_group_name_reads_back_as_one_name)
{
    add_two_cubes(GetParam().name);
    const std::vector<std::string> saved = round_trip("names.obj");
    EXPECT_EQ(saved.size(), GetParam().warned ? 1u : 0u) << ::testing::PrintToString(saved);
    expect_two_cubes(named(GetParam().read_back));
}

INSTANTIATE_TEST_SUITE_P(
    byte_classes, obj_name_round_trip_test,
    ::testing::Values(name_case{"plain", "cube", "cube", false},
                      name_case{"statements_after_a_line_feed", "cube\nv 9 9 9\nf 1 2 3", "cube v 9 9 9 f 1 2 3", true},
                      name_case{"carriage_return_line_feed", "a\r\nb\r", "a  b ", true},
                      name_case{"empty", "", "", true},
                      name_case{"blanks_only", " \t ", "", true},
                      name_case{"leading_blanks", " \t lead", "lead", true},
                      name_case{"trailing_blanks", "trail \t", "trail \t", false},
                      name_case{"double_quotes", "say \"hi\"", "say \"hi\"", false},
                      name_case{"non_ascii", "\xe7\xab\x8b\xe6\x96\xb9\xe4\xbd\x93 \xc3\xbc", "\xe7\xab\x8b\xe6\x96\xb9\xe4\xbd\x93 \xc3\xbc", false},
                      name_case{"backslashes", "back\\slash\\", "back\\slash\\", false},
                      name_case{"tab_inside", "a\tb", "a\tb", false},
                      name_case{"comment_sign", "#no comment", "#no comment", false}),
    [](const ::testing::TestParamInfo<name_case>& info) { return std::string(info.param.label); });

// The object and material names of an MQO file, and what each reads back as.
struct mqo_name_case {
    const char* label;
    std::string name;
    std::string object_read_back;
    std::string material_read_back;
    std::size_t warnings;
};

void PrintTo(const mqo_name_case& c, std::ostream* out)
{
    *out << c.label;
}

class mqo_name_round_trip_test : public exchange_text_round_trip_test,
                                 public ::testing::WithParamInterface<mqo_name_case> {};

// Names stand in double quotes, which hold every byte but a double quote; a
// material name needs one character at least.
TEST_P(mqo_name_round_trip_test, object_and_material_names_read_back_as_one_name)
{
    add_two_cubes(GetParam().name);
    const std::vector<std::string> saved = round_trip("names.mqo");
    EXPECT_EQ(saved.size(), GetParam().warnings) << ::testing::PrintToString(saved);
    expect_two_cubes(named(GetParam().object_read_back));
    const material_list& materials = *find_material_list();
    ASSERT_EQ(materials.size(), 2);
    EXPECT_EQ(materials.at(0)->name(), named(GetParam().material_read_back));
    EXPECT_EQ(materials.at(1)->name(), "after");
    const std::vector<polygon_mesh*> m = meshes();
    for (int i = 0; i < 2 && m.size() == 2; ++i) {
        for (const face& f : m[i]->faces()) EXPECT_EQ(f.material, materials.at(i));
    }
}

INSTANTIATE_TEST_SUITE_P(
    byte_classes, mqo_name_round_trip_test,
    ::testing::Values(mqo_name_case{"plain", "wood", "wood", "wood", 0},
                      mqo_name_case{"line_ends", "a\r\nb\nc", "a\r\nb\nc", "a\r\nb\nc", 0},
                      mqo_name_case{"double_quotes", "say \"hi\"", "say 'hi'", "say 'hi'", 2},
                      mqo_name_case{"empty", "", "", "", 2},
                      mqo_name_case{"blanks_around", " \t both \t", " \t both \t", " \t both \t", 0},
                      mqo_name_case{"non_ascii", "\xe6\x9c\xa8 \xc3\xa9", "\xe6\x9c\xa8 \xc3\xa9", "\xe6\x9c\xa8 \xc3\xa9", 0},
                      mqo_name_case{"backslashes", "a\\b\\", "a\\b\\", "a\\b\\", 0},
                      mqo_name_case{"attribute_text", "col(0 0 0 0) tex(x)", "col(0 0 0 0) tex(x)",
                                    "col(0 0 0 0) tex(x)", 0},
                      mqo_name_case{"closing_brace", "}", "}", "}", 0}),
    [](const ::testing::TestParamInfo<mqo_name_case>& info) { return std::string(info.param.label); });

// A texture file's name and whether the material line can hold its path.
struct texture_path_case {
    const char* label;
    std::string file_name;
    bool held;
};

void PrintTo(const texture_path_case& c, std::ostream* out)
{
    *out << c.label;
}

class mqo_texture_path_round_trip_test : public exchange_text_round_trip_test,
                                         public ::testing::WithParamInterface<texture_path_case> {};

// The line ends at a line end and the path at a double quote: a path holding one is
// left out with a warning, and the rest of the line and file reads back.
TEST_P(mqo_texture_path_round_trip_test, a_texture_path_reads_back_or_is_left_out_with_a_warning)
{
    // Beside the file, so that the written path is the file name alone.
    const std::filesystem::path image = std::filesystem::path(folder) / GetParam().file_name;
    std::filesystem::copy_file(exchange_fixture("tex/wood.png"), image);
    add_two_cubes("wood");
    add_image_layer(*static_cast<normal_material*>(find_material_list()->at(0)), texture_type::Diffuse,
                    image.string());
    add_image_layer(*static_cast<normal_material*>(find_material_list()->at(0)), texture_type::Bump,
                    exchange_fixture("tex/wood.png"));

    const std::vector<std::string> saved = round_trip("textures.mqo");
    EXPECT_EQ(saved.size(), GetParam().held ? 0u : 1u) << ::testing::PrintToString(saved);
    expect_two_cubes("wood");
    const material_list& materials = *find_material_list();
    ASSERT_EQ(materials.size(), 2);
    const auto& layers = static_cast<normal_material*>(materials.at(0))->textures();
    ASSERT_EQ(layers.size(), GetParam().held ? 2 : 1);
    if (GetParam().held) {
        EXPECT_EQ(static_cast<const texture_image*>(layers.at(0)->source())->filename(), image.string());
        EXPECT_EQ(layers.at(0)->texture_type(), texture_type::Diffuse);
    }
    // The layer after it on the same line is read all the same.
    EXPECT_EQ(layers.at(layers.size() - 1)->texture_type(), texture_type::Bump);
}

INSTANTIATE_TEST_SUITE_P(
    byte_classes, mqo_texture_path_round_trip_test,
    ::testing::Values(texture_path_case{"plain", "wood.png", true}, texture_path_case{"blanks", " a b .png", true},
                      texture_path_case{"non_ascii", "\xe6\x9c\xa8\xc3\xa9.png", true},
                      texture_path_case{"backslash", "back\\slash.png", true},
                      texture_path_case{"tab", "a\tb.png", true},
                      texture_path_case{"brackets", "a(1)) b.png", true},
                      texture_path_case{"tilde_first", "~wood.png", true},
                      texture_path_case{"line_feed", "line\nfeed.png", false},
                      texture_path_case{"carriage_return", "cr\r.png", false},
                      texture_path_case{"double_quote", "say\"hi\".png", false}),
    [](const ::testing::TestParamInfo<texture_path_case>& info) { return std::string(info.param.label); });

} // namespace
} // namespace pelarn::test
