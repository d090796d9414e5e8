/*
 * Checks the bytes the document writes when it is saved under an .mqo name, and that the importer
 * understands them. Most tests build a small scene through the fixture, save it and compare the
 * text exactly, CR LF line ends and number formats included. The segment and round trip tests also
 * reset the document and import the saved file, so writer and reader are held to the same
 * conventions. The last two cover saves that fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "io/external/exchange_test.h"
#include "io/external/mqo_file_info.h"
#include "materials/normal_material.h"
#include "materials/texture.h"
#include "materials/texture_image.h"
#include "models/group_model.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

using ::testing::HasSubstr;

class mqo_export_test : public exchange_test {
protected:
    // An image layer of the given type on the material, its picture copied to `name`
    // under the test's folder.
    void add_copied_image_layer(normal_material& m, texture_type type, const std::string& name)
    {
        const std::filesystem::path target = std::filesystem::path(folder) / name;
        // A name may hold a folder, as "sub/bump.png" does, and copy_file does not create missing
        // ones.
        std::filesystem::create_directories(target.parent_path());
        // One test copies to "wood.png" twice, for two materials; without the overwrite option the
        // second copy would throw.
        std::filesystem::copy_file(exchange_fixture("tex/wood.png"), target,
                                   std::filesystem::copy_options::overwrite_existing);
        add_image_layer(m, type, target.string());
    }

    // The file is always out.mqo in the test's folder, so a later call replaces it, and a test can
    // import that path afterwards.
    std::string export_text()
    {
        const std::string path = path_in_folder("out.mqo");
        doc().save(path);
        return read_file(path);
    }
};

// The Material chunk is written even with a count of 0, while no Object chunk appears.
TEST_F(mqo_export_test, an_empty_document_writes_the_frame_only)
{
    EXPECT_EQ(export_text(), "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial 0 {\r\n\r\n}\r\nEof\r\n");
}

TEST_F(mqo_export_test, material_lines_carry_the_colour_amounts_and_first_image_layers)
{
    normal_material* wood = add_material("wood");
    wood->set_diffuse_color(color_t<float>(1.0f, 0.5f, 0.25f));
    wood->set_transparency(0.25f);
    wood->set_diffuse(0.8f);
    add_copied_image_layer(*wood, texture_type::Diffuse, "wood.png");
    add_copied_image_layer(*wood, texture_type::Diffuse, "other.png");
    add_copied_image_layer(*wood, texture_type::Bump, "sub/bump.png");
    normal_material* bumpy = add_material("bumpy");
    add_copied_image_layer(*bumpy, texture_type::Bump, "wood.png");
    // The fourth number of col is opacity, 1 - 0.25 = 0.75 for "wood". Its second Diffuse layer,
    // "other.png", must not appear, since a material line has room for one tex and one bump. The
    // layers hold full paths, yet the file names them relative to the folder.
    EXPECT_THAT(export_text(),
                HasSubstr("Material 2 {\r\n"
                          "\t\"wood\" col(1 0.5 0.25 0.75) dif(0.8) amb(0.25) emi(0) spc(0.2) power(30) "
                          "tex(\"wood.png\") bump(\"sub/bump.png\") \r\n"
                          "\t\"bumpy\" col(1 1 1 1) dif(1) amb(0.25) emi(0) spc(0.2) power(30)bump(\"wood.png\") \r\n"
                          "\r\n}\r\n"));
}

TEST_F(mqo_export_test, names_are_made_unique_for_materials_and_objects_apart)
{
    // The first three become "wood", "wood2" and "wood3". The material really called "wood2" then
    // finds its name taken and gets a 2 appended, "wood22". Objects count against names of their
    // own, so the first mesh is still "wood".
    for (const char* name : {"wood", "wood", "wood", "wood2"}) add_material(name);
    add_mesh("wood", {}, {});
    add_mesh("wood", {}, {});
    const std::string text = export_text();
    for (const char* line : {"\t\"wood\" ", "\t\"wood2\" ", "\t\"wood3\" ", "\t\"wood22\" ", "Object \"wood\" {",
                             "Object \"wood2\" {"})
        EXPECT_THAT(text, HasSubstr(line));
    std::set<std::string> taken{"a", "a2"};
    EXPECT_EQ(mqo_file_info::unique_name(taken, "a"), "a3");
}

TEST_F(mqo_export_test, an_object_chunk_has_its_settings_global_vertices_and_turned_faces)
{
    normal_material* m = add_material("m");
    face f = make_face({0, 1, 2}, {uv(0.25f, 0.75f), uv(1, 0), uv(0, 1)});
    f.material = m;
    polygon_mesh* mesh = add_mesh("mesh", {vector(1, 2.5f, -3), vector(0, 0, 0), vector(1, 0, 0)},
                                  {f, make_face({0, 1, 2})});
    mesh->set_subdiv_level(1);
    mesh->set_mirror_dir(mesh_mirror_dir::z);
    mesh->set_crease_angle(30.06f);
    // Corners are written in reverse and v as 1 - v: corner 2 with uv (0, 1) comes first as 0 0,
    // then (1, 0) as 1 1, then (0.25, 0.75) as 0.25 0.25. A face without a material gets M(-1).
    // Level 1 gives segment 2, and the crease angle 30.06 is rounded to one decimal. Ending the
    // match with Eof also proves that nothing follows the object.
    EXPECT_THAT(export_text(), HasSubstr("Object \"mesh\" {\r\n"
                                         "\tpatch 3\r\n"
                                         "\tsegment 2\r\n"
                                         "\tfacet 30.1\r\n"
                                         "\tmirror 2\r\n"
                                         "\tmirror_axis 4\r\n"
                                         "\tvertex 3 {\r\n"
                                         "\t\t1.0000 2.5000 -3.0000\r\n"
                                         "\t\t0.0000 0.0000 0.0000\r\n"
                                         "\t\t1.0000 0.0000 0.0000\r\n"
                                         "\t}\r\n"
                                         "\tface 2 {\r\n"
                                         "\t\t3 V(2 1 0) M(0) UV(0.00000 0.00000 1.00000 1.00000 0.25000 0.25000)\r\n"
                                         "\t\t3 V(2 1 0) M(-1) UV(0.00000 1.00000 0.00000 1.00000 0.00000 1.00000)\r\n"
                                         "\t}\r\n"
                                         "}\r\n"
                                         "Eof\r\n"));
}

TEST_F(mqo_export_test, the_segment_count_reads_back_as_the_same_subdivision_level)
{
    for (int level = 0; level <= 3; ++level) {
        reset();
        add_mesh("s", unit_cube_positions(), unit_cube_faces())->set_subdiv_level(level);
        // Segments are two to the power of the level: 1, 2, 4 and 8 for levels 0 to 3.
        EXPECT_THAT(export_text(), HasSubstr("\tsegment " + std::to_string(1 << level) + "\r\n"));
        // Emptying the document first leaves the imported mesh as the only one, so index 0 below
        // is the one read.
        reset();
        doc().import_other_file(path_in_folder("out.mqo"));
        ASSERT_EQ(meshes().size(), 1u);
        EXPECT_EQ(meshes()[0]->subdiv_level(), level);
    }
}

TEST_F(mqo_export_test, a_plain_mesh_writes_no_patch_and_no_mirror)
{
    add_mesh("plain", unit_cube_positions(), unit_cube_faces());
    EXPECT_THAT(export_text(), HasSubstr("Object \"plain\" {\r\n\tpatch 0\r\n\tsegment 1\r\n\tfacet 89.0\r\n"
                                         "\tmirror 0\r\n\tmirror_axis 0\r\n"));
}

TEST_F(mqo_export_test, a_round_trip_keeps_counts_positions_uvs_materials_and_settings)
{
    normal_material* wood = add_material("wood");
    std::vector<face> faces = unit_cube_faces();
    faces[2].material = wood;
    faces.push_back(make_face({0, 1, 6}, {uv(0.5f, 0.125f), uv(0.75f, 0.25f), uv(1, 1)}));
    group_model* g = new group_model();
    doc().add_data(g);
    model::root()->add_child(g);
    polygon_mesh* cube = add_mesh("cube", unit_cube_positions(), faces, g);
    cube->set_mirror_dir(mesh_mirror_dir::y);
    cube->set_subdiv_level(2);
    matrix moved;
    moved.translate(vector(0.5f, -2, 3));
    // The file holds no group, so this shift has to end up in the vertices themselves: a corner at
    // (x, y, z) is expected back at (x + 0.5, y - 2, z + 3).
    g->set_transform_matrix(moved);

    const std::string path = path_in_folder("cube.mqo");
    doc().save(path);
    reset();
    doc().import_other_file(path);
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->parent(), model::root()) << "no depth is written";
    EXPECT_EQ(m[0]->mirror_dir(), mesh_mirror_dir::y);
    EXPECT_EQ(m[0]->subdiv_level(), 2);
    ASSERT_EQ(m[0]->vertex_count(), 8);
    ASSERT_EQ(m[0]->face_count(), 7);
    const auto positions = unit_cube_positions();
    // Coordinates are written with four decimals, so each axis may be off by about 0.00005; the
    // tolerance leaves room for that.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR((m[0]->vertices()[i].pos - moved * positions[i]).length(), 0.0f, 1e-4f) << i;
    ASSERT_EQ(find_material_list()->size(), 1);
    for (int i = 0; i < 7; ++i) {
        const face& read = m[0]->faces()[i];
        const face& written = faces[i];
        ASSERT_EQ(read.angle_count, written.angle_count);
        // The same cyclic order of corners, each with its uv.
        const int n = written.angle_count;
        // A face may come back starting at another corner, so look for the place of its first
        // written corner. Read as {2, 0, 1} for a written {0, 1, 2}, shift is 1 and the modulo
        // below wraps the last corner to index 0. A corner that is missing leaves shift at n,
        // which the assertion catches before any comparison.
        int shift = 0;
        while (shift < n && read.vertex_indices[shift] != written.vertex_indices[0]) ++shift;
        ASSERT_LT(shift, n) << i;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(read.vertex_indices[(k + shift) % n], written.vertex_indices[k]) << i;
            EXPECT_NEAR(read.uv_list[(k + shift) % n].u, written.uv_list[k].u, 1e-5f);
            EXPECT_NEAR(read.uv_list[(k + shift) % n].v, written.uv_list[k].v, 1e-5f);
        }
        // The written pointer belongs to the document before the reset, so only the presence of a
        // material can be compared.
        EXPECT_EQ(read.material != nullptr, written.material != nullptr) << i;
    }
}

TEST_F(mqo_export_test, a_failed_export_leaves_the_old_file_intact)
{
    expect_failed_save_keeps_the_old_file("kept.mqo");
}

TEST_F(mqo_export_test, a_target_in_a_missing_folder_fails_with_its_path)
{
    const std::string path = path_in_folder("no/such/out.mqo");
    // The message shows that the save begins with a temporary file for the target, and that its
    // failure is passed on with the path and the system's reason.
    EXPECT_THROW_MESSAGE(doc().save(path), std::runtime_error,
                         "cannot open mqo file + '" + path + "': cannot create a temporary file for \"" + path +
                             "\": No such file or directory");
}

} // namespace
} // namespace pelarn::test
