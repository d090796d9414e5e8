#include "io/external/obj_file_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "io/external/exchange_test.h"
#include "io/external/obj_file_reader.h"
#include "models/mesh_normals.h"
#include "models/group_model.h"
#include "models/polygon_mesh.h"
#include "models/polygon_mesh_elements.h"
#include "support/one_processor.h"
#include "support/test_helpers.h"
#include "util/heap_policy.h"
#include "util/parallel_parts.h"

namespace pelarn::test {
namespace {

using ::testing::HasSubstr;

class obj_file_handler_test : public exchange_test {
protected:
    void import_text(const std::string& text) { doc().import_other_file(write_file("in.obj", text)); }
};

std::vector<int> corners_of(const face& f)
{
    return std::vector<int>(f.vertex_indices.begin(), f.vertex_indices.begin() + f.angle_count);
}

// Twice the signed area of a planar polygon in the xy plane.
float twice_area_xy(const std::vector<vertex>& v, const face& f)
{
    float a = 0.0f;
    for (int k = 0; k < f.angle_count; ++k) {
        const vector& p = v[f.vertex_indices[k]].pos;
        const vector& q = v[f.vertex_indices[(k + 1) % f.angle_count]].pos;
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

TEST_F(obj_file_handler_test, a_real_world_shaped_file_gives_one_mesh_per_group_with_faces)
{
    doc().import_other_file(exchange_fixture("groups.obj"));
    const auto m = meshes();
    ASSERT_EQ(m.size(), 3u);

    EXPECT_EQ(m[0]->name(), "plate");
    EXPECT_EQ(m[0]->vertex_count(), 4);
    ASSERT_EQ(m[0]->face_count(), 1);
    const face& quad = m[0]->faces()[0];
    EXPECT_EQ(corners_of(quad), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(quad.uv_list[2], uv(1, 1));
    EXPECT_EQ(quad.uv_list[3], uv(0, 1));

    // v//vn corners: no texture reference, so every uv is (0, 0).
    EXPECT_EQ(m[1]->name(), "normals_only");
    EXPECT_EQ(m[1]->vertex_count(), 3);
    ASSERT_EQ(m[1]->face_count(), 1);
    EXPECT_EQ(m[1]->faces()[0].angle_count, 3);
    EXPECT_EQ(m[1]->faces()[0].uv_list[1], uv(0, 0));

    // The pentagon by negative references: a quad and a triangle over all five corners.
    EXPECT_EQ(m[2]->name(), "pentagon");
    EXPECT_EQ(m[2]->vertex_count(), 5);
    ASSERT_EQ(m[2]->face_count(), 2);
    EXPECT_EQ(m[2]->faces()[0].angle_count, 4);
    EXPECT_EQ(m[2]->faces()[1].angle_count, 3);
    EXPECT_EQ(m[2]->vertices()[0].pos, vector(2, 0, 0));
    EXPECT_EQ(m[2]->vertices()[4].pos, vector(1.5f, 1, 0));
    EXPECT_EQ(m[2]->faces()[1].uv_list[2], uv(0.25f, 0.75f));

    // Every mesh hangs under the root, in file order.
    for (polygon_mesh* mesh : m) EXPECT_EQ(mesh->parent(), model::root());
}

TEST_F(obj_file_handler_test, the_import_is_one_undo_step_that_removes_every_mesh)
{
    doc().import_other_file(exchange_fixture("groups.obj"));
    ASSERT_EQ(meshes().size(), 3u);
    EXPECT_EQ(hist().count(), 1);
    hist().undo();
    EXPECT_TRUE(meshes().empty());
    hist().redo();
    EXPECT_EQ(meshes().size(), 3u);
}

// A regular polygon of n corners, as one "f" line: split into quads and at most one
// triangle that together cover exactly its area.
class obj_polygon_split_test : public obj_file_handler_test, public ::testing::WithParamInterface<int> {};

TEST_P(obj_polygon_split_test, covers_the_whole_polygon_with_quads_and_a_last_triangle)
{
    const int n = GetParam();
    std::string text;
    std::string f = "f";
    float polygon_area2 = 0.0f;
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
        const float b = 6.2831853f * static_cast<float>(k + 1) / static_cast<float>(n);
        text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
        f += " " + std::to_string(k + 1);
        polygon_area2 += std::sin(b - a);
    }
    import_text(text + f + "\n");
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->vertex_count(), n);
    const int expected_quads = (n - 2) / 2;
    const int expected_triangles = (n - 2) % 2;
    int quads = 0;
    int triangles = 0;
    float area2 = 0.0f;
    for (const face& fc : m[0]->faces()) {
        (fc.angle_count == 4 ? quads : triangles) += 1;
        area2 += twice_area_xy(m[0]->vertices(), fc);
        EXPECT_EQ(fc.vertex_indices[0], 0) << "the fan starts at the first corner";
    }
    EXPECT_EQ(quads, expected_quads);
    EXPECT_EQ(triangles, expected_triangles);
    EXPECT_NEAR(area2, polygon_area2, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(corner_counts, obj_polygon_split_test, ::testing::Values(3, 4, 5, 6, 7, 8, 11));

// The normal slot is not read, whatever it holds: a face whose normals are no
// numbers is the same face.
TEST_F(obj_file_handler_test, every_corner_form_is_read)
{
    import_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvn 0 0 1\n"
                "f 1 2 3\nf 1/1 2/1 3/1\nf 1//1 2//1 3//1\nf 1/1/1 2/1/1 3/1/1\n"
                "f 1/1/+-1 2/1/+-1 3/1/+-1\nf 1//x 2//+-0 3//\n");
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    // The faces are the same triangle: duplicates are dropped by the weld.
    EXPECT_EQ(m[0]->vertex_count(), 3);
    ASSERT_EQ(m[0]->face_count(), 1);
    EXPECT_EQ(m[0]->faces()[0].uv_list[0], uv(0, 0));
}

TEST_F(obj_file_handler_test, uvs_follow_their_corners)
{
    import_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvt 0.75 1\nf 1/2 2/1 3\n");
    const face& f = meshes().at(0)->faces().at(0);
    EXPECT_EQ(f.uv_list[0], uv(0.75f, 1));
    EXPECT_EQ(f.uv_list[1], uv(0.5f, 0.25f));
    EXPECT_EQ(f.uv_list[2], uv(0, 0));
}

TEST_F(obj_file_handler_test, shared_and_near_corners_are_welded)
{
    // Two triangles sharing an edge, one of its ends given twice 0.005 apart.
    import_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1.005 1 0\nf 1 2 3\nf 1 5 4\n");
    const auto m = meshes();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->vertex_count(), 4);
    EXPECT_EQ(m[0]->edge_count(), 5);
    EXPECT_EQ(m[0]->face_count(), 2);
}

// Spheres written as modelling programs write them: each ring with its own copy of
// the seam vertex, each pole a ring of coincident vertices. Large enough that the
// import reads, assembles and searches on threads.
std::string coincident_spheres(int count)
{
    constexpr int segments = 16;
    constexpr int rings = 8;
    constexpr int per_ring = segments + 1;
    std::string text;
    char line[96];
    for (int s = 0; s < count; ++s) {
        for (int r = 0; r <= rings; ++r) {
            const double theta = 3.14159265358979 * r / rings;
            for (int k = 0; k <= segments; ++k) {
                const double phi = 2.0 * 3.14159265358979 * (k % segments) / segments;
                std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", 3.0 * s + std::sin(theta) * std::cos(phi),
                              std::cos(theta), std::sin(theta) * std::sin(phi));
                text += line;
            }
        }
    }
    for (int s = 0; s < count; ++s) {
        for (int r = 0; r < rings; ++r) {
            for (int k = 0; k < segments; ++k) {
                const int a = s * (rings + 1) * per_ring + r * per_ring + k + 1;
                std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, a + per_ring, a + per_ring + 1, a,
                              a + per_ring + 1, a + 1);
                text += line;
            }
        }
    }
    return text;
}

// The import of a large file whose corners coincide gives what the plain read and
// the mesh's own weld give, bit for bit: vertices, faces, edges.
TEST_F(obj_file_handler_test, a_large_file_of_coincident_corners_imports_as_read_and_welded)
{
    const std::string text = coincident_spheres(500);
    std::vector<exchange_file::imported_model> imported = obj_file_handler::read_meshes(text);
    ASSERT_EQ(imported.size(), 1u);
    const auto* mesh = dynamic_cast<const polygon_mesh*>(imported[0].item.get());
    ASSERT_NE(mesh, nullptr);
    const polygon_mesh& mine = *mesh;

    std::vector<obj_file_reader::group> groups = obj_file_reader::read(text);
    ASSERT_EQ(groups.size(), 1u);
    polygon_mesh reference;
    {
        polygon_mesh_elements edit(&reference);
        edit.vertices() = groups[0].vertices;
        edit.faces() = groups[0].faces;
        reference.merge_near_vertices(obj_file_handler::weld_distance, false);
        exchange_file::close_new_mesh_edit(edit);
    }
    EXPECT_LT(reference.vertex_count(), static_cast<int>(groups[0].vertices.size())) << "corners were welded";
    ASSERT_EQ(mine.vertex_count(), reference.vertex_count());
    for (int i = 0; i < mine.vertex_count(); ++i) {
        const vector a = mine.vertices()[i].pos, b = reference.vertices()[i].pos;
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "vertex " << i;
    }
    ASSERT_EQ(mine.face_count(), reference.face_count());
    for (int i = 0; i < mine.face_count(); ++i) {
        ASSERT_EQ(corners_of(mine.faces()[i]), corners_of(reference.faces()[i])) << "face " << i;
        ASSERT_EQ(mine.faces()[i].edge_indices, reference.faces()[i].edge_indices) << "face " << i;
    }
    ASSERT_EQ(mine.edge_count(), reference.edge_count());
    for (int i = 0; i < mine.edge_count(); ++i)
        ASSERT_EQ(mine.edges()[i].vertex_indices, reference.edges()[i].vertex_indices) << "edge " << i;
}

// A file of `count` small objects, each on its own "v" lines: spheres whose pole
// corners coincide (welded), flat grids with nothing to weld, and now and then an
// object with one face given twice.
std::string small_objects(int count)
{
    std::string text;
    char line[96];
    int lines = 0;
    for (int o = 0; o < count; ++o) {
        text += "o object" + std::to_string(o) + "\n";
        const int first = lines + 1;
        if (o % 3 == 0) {
            constexpr int segments = 8;
            constexpr int rings = 4;
            for (int r = 0; r <= rings; ++r) {
                for (int k = 0; k <= segments; ++k) {
                    const double theta = 3.14159265358979 * r / rings;
                    const double phi = 2.0 * 3.14159265358979 * (k % segments) / segments;
                    std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", 3.0 * o + std::sin(theta) * std::cos(phi),
                                  std::cos(theta), std::sin(theta) * std::sin(phi));
                    text += line;
                    ++lines;
                }
            }
            for (int r = 0; r < rings; ++r) {
                for (int k = 0; k < segments; ++k) {
                    const int a = first + r * (segments + 1) + k;
                    std::snprintf(line, sizeof line, "f %d %d %d %d\n", a, a + segments + 1, a + segments + 2, a + 1);
                    text += line;
                }
            }
            // Now and then a quad given twice, turned: the weld keeps the first.
            if (o % 5 == 1) text += "f " + std::to_string(first + 12) + " " + std::to_string(first + 13) + " " + std::to_string(first + 22) + " " + std::to_string(first + 21) + "\n";
            continue;
        }
        constexpr int side = 6;
        for (int y = 0; y <= side; ++y) {
            for (int x = 0; x <= side; ++x) {
                std::snprintf(line, sizeof line, "v %d %d %d\nvt 0.%d 0.%d\n", x + 10 * o, y, o % 7, x, y);
                text += line;
                ++lines;
            }
        }
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int a = first + y * (side + 1) + x;
                const int t = a - lines - 1;  // the uv lines counted back from the last
                std::snprintf(line, sizeof line, "f %d/%d %d/%d %d/%d\nf %d %d %d\n", a, t, a + 1, t + 1, a + side + 2,
                              t + side + 2, a, a + side + 2, a + side + 1);
                text += line;
            }
        }
        if (o % 5 == 1) text += "f " + std::to_string(first + side + 2) + " " + std::to_string(first) + " " + std::to_string(first + 1) + "\n";
    }
    return text;
}

// The meshes of a file of many small objects, whose groups are looked at side by
// side on threads, are those of an import on one processor, bit for bit.
TEST_F(obj_file_handler_test, a_file_of_many_small_objects_imports_on_threads_as_on_one_processor)
{
    const std::string text = small_objects(300);
    std::vector<exchange_file::imported_model> alone;
    {
        const one_processor one;
        ASSERT_TRUE(one.bound());
        ASSERT_EQ(usable_hardware_threads(), 1);
        alone = obj_file_handler::read_meshes(text);
    }
    const std::vector<exchange_file::imported_model> threaded = obj_file_handler::read_meshes(text);
    ASSERT_EQ(alone.size(), 300u);
    ASSERT_EQ(threaded.size(), alone.size());
    int welded = 0;
    for (std::size_t m = 0; m < alone.size(); ++m) {
        const auto& a = dynamic_cast<const polygon_mesh&>(*alone[m].item);
        const auto& b = dynamic_cast<const polygon_mesh&>(*threaded[m].item);
        const std::string what = "mesh " + std::to_string(m);
        ASSERT_EQ(a.name(), b.name()) << what;
        ASSERT_EQ(a.vertex_count(), b.vertex_count()) << what;
        welded += a.vertex_count() < (m % 3 == 0 ? 45 : 49) ? 1 : 0;
        for (int i = 0; i < a.vertex_count(); ++i) {
            const vertex& x = a.vertices()[i];
            const vertex& y = b.vertices()[i];
            ASSERT_EQ(std::memcmp(&x.pos, &y.pos, sizeof x.pos), 0) << what << " vertex " << i;
            ASSERT_EQ(std::memcmp(&x.normal, &y.normal, sizeof x.normal), 0) << what << " vertex " << i;
        }
        ASSERT_EQ(a.face_count(), b.face_count()) << what;
        for (int i = 0; i < a.face_count(); ++i) {
            const face& x = a.faces()[i];
            const face& y = b.faces()[i];
            ASSERT_EQ(corners_of(x), corners_of(y)) << what << " face " << i;
            ASSERT_EQ(x.edge_indices, y.edge_indices) << what << " face " << i;
            for (int k = 0; k < x.angle_count; ++k)
                ASSERT_EQ(std::memcmp(&x.uv_list[k], &y.uv_list[k], sizeof(uv)), 0) << what << " face " << i;
        }
        ASSERT_EQ(a.edge_count(), b.edge_count()) << what;
        for (int i = 0; i < a.edge_count(); ++i) ASSERT_EQ(a.edges()[i].vertex_indices, b.edges()[i].vertex_indices) << what;
    }
    EXPECT_EQ(welded, 100) << "every sphere's pole corners are welded, no grid's";
}

// Corners a hair too far apart to weld, though near enough for the quick look
// that sends a mesh to the weld, come in as written: no position rewritten (a zero
// keeps its sign), no corner or face dropped. Small objects, which are welded side
// by side, and one large one, on one processor and on several.
TEST_F(obj_file_handler_test, corners_at_the_weld_distance_come_in_as_written)
{
    struct file_case {
        const char* name;
        int grid_side;
    };
    for (const file_case c : {file_case{"small", 4}, file_case{"large", 260}}) {
        std::string text = "o near\nv -0 0 0\nv 0.01 0 -0\nv 0 1 0\n";
        for (int y = 0; y < c.grid_side; ++y)
            for (int x = 0; x < c.grid_side; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y + 3) + " 0\n";
        text += "f 1 2 3\nf 2 4 3\n";
        // A triangle on each grid point but those of the last row and column.
        for (int y = 0; y + 1 < c.grid_side; ++y) {
            for (int x = 0; x + 1 < c.grid_side; ++x) {
                const int a = 4 + y * c.grid_side + x;
                text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + c.grid_side) + "\n";
            }
        }
        const std::vector<obj_file_reader::group> read = obj_file_reader::read(text);
        ASSERT_EQ(read.size(), 1u) << c.name;
        for (const bool alone : {true, false}) {
            const std::string what = std::string(c.name) + (alone ? ", one processor" : ", threads");
            std::vector<exchange_file::imported_model> imported;
            if (alone) {
                const one_processor one;
                ASSERT_TRUE(one.bound());
                imported = obj_file_handler::read_meshes(text);
            } else {
                imported = obj_file_handler::read_meshes(text);
            }
            ASSERT_EQ(imported.size(), 1u) << what;
            const auto& mesh = dynamic_cast<const polygon_mesh&>(*imported[0].item);
            ASSERT_EQ(mesh.vertex_count(), static_cast<int>(read[0].vertices.size())) << what;
            for (int i = 0; i < mesh.vertex_count(); ++i)
                ASSERT_EQ(std::memcmp(&mesh.vertices()[i].pos, &read[0].vertices[i].pos, sizeof(vector)), 0)
                    << what << " vertex " << i;
            EXPECT_TRUE(std::signbit(mesh.vertices()[0].pos.x)) << what;
            EXPECT_TRUE(std::signbit(mesh.vertices()[1].pos.z)) << what;
            EXPECT_EQ(mesh.face_count(), static_cast<int>(read[0].faces.size())) << what;
            EXPECT_GE(mesh.vertex_count(), c.grid_side * c.grid_side) << what;
        }
    }
}

TEST_F(obj_file_handler_test, names_and_groups_follow_the_file)
{
    import_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng   cube\nf -3 -2 -1\ng\nf 1 2 3\no only_vertices\nv 5 5 5\n");
    const auto m = meshes();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0]->name(), polygon_mesh().name()) << "the part before the first group keeps the default name";
    EXPECT_EQ(m[1]->name(), "cube");
    EXPECT_EQ(m[2]->name(), polygon_mesh().name()) << "a group without a name";
}

struct obj_bad_case {
    const char* text;
    const char* message_part;
};

class obj_bad_file_test : public obj_file_handler_test, public ::testing::WithParamInterface<obj_bad_case> {};

TEST_P(obj_bad_file_test, fails_and_leaves_the_document_as_it_was)
{
    add_mesh("kept", unit_cube_positions(), unit_cube_faces());
    const std::string before = document_summary();
    const int steps = hist().count();
    // The first group is complete before the fault: it must not stay behind.
    const std::string text = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\ng first\nf 1 2 3\ng second\n") + GetParam().text;
    try {
        import_text(text);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(message_of(e), HasSubstr(GetParam().message_part));
        EXPECT_THAT(message_of(e), HasSubstr(" in \"" + path_in_folder("in.obj") + "\"")) << "the file it concerns";
    }
    EXPECT_EQ(document_summary(), before);
    EXPECT_EQ(hist().count(), steps);
}

INSTANTIATE_TEST_SUITE_P(
    cases, obj_bad_file_test,
    ::testing::Values(obj_bad_case{"f 1 2\n", "invalid angle count in line 7"},
                      obj_bad_case{"f 1/1 2/+-1/1 3\n", "invalid angle count in line 7"},
                      obj_bad_case{"f 1/1 2/1 3/1 4/1\n", "texture reference 1 out of range in line 7"},
                      obj_bad_case{"f 0 1 2\n", "vertex reference 0 out of range"},
                      obj_bad_case{"f 1 2 4\n", "vertex reference 4 out of range"},
                      obj_bad_case{"f -4 -2 -1\n", "vertex reference -4 out of range"},
                      obj_bad_case{"f 1 2 99999999999999999999\n", "face reference out of range in line 7"},
                      obj_bad_case{"f 1/99999999999999999999 2/1 3/1\n", "face reference out of range in line 7"},
                      obj_bad_case{"f -99999999999999999999 1 2\n", "face reference out of range in line 7"},
                      // References past 32 bits (and at their ends) keep their numbers.
                      obj_bad_case{"f 1 2 4294967299\n", "vertex reference 4294967299 out of range in line 7"},
                      obj_bad_case{"f 1 2 2147483647\n", "vertex reference 2147483647 out of range in line 7"},
                      obj_bad_case{"f 1 2 -2147483647\n", "vertex reference -2147483647 out of range in line 7"},
                      obj_bad_case{"f 1 -2147483648 3\n", "vertex reference -2147483648 out of range in line 7"},
                      obj_bad_case{"f 1/-2147483647 2 3\n", "texture reference -2147483647 out of range in line 7"},
                      obj_bad_case{"f 1 2/2 3/-9000000000\n", "texture reference 2 out of range in line 7"},
                      obj_bad_case{"v 0 0 1\nvt 0 0\nf 1/1 2/1 3/-9000000000\n",
                                   "texture reference -9000000000 out of range in line 9"},
                      // A group name that no document can hold (U+FFFE) refuses the file.
                      obj_bad_case{"g third\xEF\xBF\xBE\nf 1 2 3\n", "a name cannot hold NUL, U+FFFE or U+FFFF"}));

TEST_F(obj_file_handler_test, a_missing_file_fails_with_its_path)
{
    const std::string path = path_in_folder("missing.obj");
    EXPECT_THROW_MESSAGE(doc().import_other_file(path), std::runtime_error, "failed to open " + path);
}

TEST_F(obj_file_handler_test, non_finite_numbers_are_no_numbers)
{
    // "nan" reads as 0; the numbers after it on its line are read as written.
    import_text("v 1 nan 3\nv 2 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_EQ(meshes().at(0)->vertices()[0].pos, vector(1, 0, 3));
}

struct not_finite_case {
    const char* line;
    // The position the line's vertex gets.
    vector pos;
    // Whether a warning names the line.
    bool warned;
};

// A number that is not finite as a float reads as 0, the other numbers of its line as
// they are, and the import says so naming the first such line and how many more there
// are; a number too small for a float is simply 0. The triangle keeps its corners
// apart, so every vertex survives the weld, and the same holds on one processor.
TEST_F(obj_file_handler_test, a_number_that_is_not_finite_reads_as_0_with_a_warning_naming_the_line)
{
    const not_finite_case cases[] = {
        {"v nan 5 5", vector(0, 5, 5), true},
        {"v 5 inf 5", vector(5, 0, 5), true},
        {"v 5 5 -inf", vector(5, 5, 0), true},
        {"v 1e39 5 5", vector(0, 5, 5), true},
        {"v 5 -1e39 5", vector(5, 0, 5), true},
        {"v 5 5 1e-50", vector(5, 5, 0), false},
        {"v -1e-400 5 5", vector(0, 5, 5), false},
        {"v 5 5 5", vector(5, 5, 5), false},
    };
    for (const not_finite_case& c : cases) {
        SCOPED_TRACE(c.line);
        reset();
        const std::string path =
            write_file("in.obj", "# a triangle\nv 0 0 0\nv 1 0 0\n" + std::string(c.line) + "\nf 1 2 3\nvt inf 0\n");
        caught_warnings caught;
        doc().import_other_file(path);
        ASSERT_EQ(meshes().size(), 1u);
        ASSERT_EQ(meshes()[0]->face_count(), 1);
        EXPECT_EQ(meshes()[0]->vertices().at(2).pos, c.pos);
        const std::string first = c.warned ? "line 4 \"" + std::string(c.line) + "\"" : "line 6 \"vt inf 0\"";
        const std::string more = c.warned ? " (and in 1 more line)" : "";
        EXPECT_EQ(caught.texts, std::vector<std::string>{"\"" + path + "\": " + first +
                                                          " holds a number that is not finite as a float, read as 0" +
                                                          more});
    }
}

struct no_number_case {
    const char* line;
    // The line as the warning quotes it.
    const char* quoted;
    // The position the line's vertex gets.
    vector pos;
};

// A field of a "v" line that does not start as a number reads as 0 as one the number
// rule reads as 0 does, the line's other numbers as written, and the import names the
// line; a line that gives fewer numbers, or ends them with a comment, says nothing.
TEST_F(obj_file_handler_test, a_field_that_is_no_number_reads_as_0_with_a_warning_naming_the_line)
{
    const no_number_case cases[] = {
        {"v ++1 2 3", "v ++1 2 3", vector(0, 2, 3)},
        {"v 1 \xEF\xBB\xBF" "2 3", "v 1 ???2 3", vector(1, 0, 3)},
        {"v 1 2 \xC2\xA0" "3", "v 1 2 ??3", vector(1, 2, 0)},
        {"v \xEF\xBC\x91 2 3", "v ??? 2 3", vector(0, 2, 3)},
        {"v \x01" "1 2 3", "v \\x011 2 3", vector(0, 2, 3)},
        {"v abc 2 3", "v abc 2 3", vector(0, 2, 3)},
        {"v 1 2", nullptr, vector(1, 2, 0)},
        {"v 1 2 # the third is left out", nullptr, vector(1, 2, 0)},
        {"v 1 2 3 # a comment", nullptr, vector(1, 2, 3)},
    };
    for (const no_number_case& c : cases) {
        SCOPED_TRACE(c.quoted ? c.quoted : c.line);
        reset();
        const std::string path = write_file("in.obj", "v 0 0 0\n" + std::string(c.line) + "\nv 0 1 0\nf 1 2 3\n");
        caught_warnings caught;
        doc().import_other_file(path);
        ASSERT_EQ(meshes().size(), 1u);
        ASSERT_EQ(meshes()[0]->face_count(), 1);
        EXPECT_EQ(meshes()[0]->vertices().at(1).pos, c.pos);
        const std::vector<std::string> expected =
            c.quoted ? std::vector<std::string>{"\"" + path + "\": line 2 \"" + c.quoted +
                                                "\" holds a value that is no number, read as 0"}
                     : std::vector<std::string>{};
        EXPECT_EQ(caught.texts, expected);
    }
}

TEST_F(obj_file_handler_test, export_writes_groups_with_global_positions_and_turned_normals)
{
    add_mesh("first", unit_cube_positions(), unit_cube_faces());
    group_model* g = new group_model();
    doc().add_data(g);
    model::root()->add_child(g);
    add_mesh("second", {vector(1, 0, 0), vector(1, 1, 0), vector(0, 0, 0)},
             {make_face({0, 1, 2}, {uv(0.25f, 0.75f), uv(1, 0), uv(0, 1)})}, g);
    matrix turn;
    turn.rotate(vector(0, 0, 1), 90.0f);
    turn.translate(vector(10, 0, 0));
    g->set_transform_matrix(turn);
    const std::string path = path_in_folder("out.obj");
    doc().save(path);
    const std::string text = read_file(path);

    EXPECT_EQ(text.rfind("g first\r\nv 0 0 0\r\n", 0), 0u) << text.substr(0, 40);
    // The second mesh's numbers start after the first's eight vertices.
    EXPECT_THAT(text, HasSubstr("g second\r\n"));
    EXPECT_THAT(text, HasSubstr("f 9/-3/-3 10/-2/-2 11/-1/-1 \r\n"));
    // (1, 0, 0) turned by 90 degrees about z and moved by 10 along x.
    EXPECT_THAT(text, HasSubstr("v 10 1 0\r\n"));
    EXPECT_THAT(text, HasSubstr("vt 0.25 0.75\r\n"));
}

TEST_F(obj_file_handler_test, export_turns_normals_of_a_turned_mesh)
{
    // A wall facing +x, turned by 90 degrees about z: its normals must face +y.
    polygon_mesh* wall = add_mesh("wall", {vector(0, 0, 0), vector(0, 1, 0), vector(0, 1, 1), vector(0, 0, 1)},
                                  {make_face({0, 1, 2, 3})});
    const vector n = corner_normal(wall->vertices(), wall->edges(), wall->faces()[0], 0);
    ASSERT_NEAR(std::fabs(n.x), 1.0f, 1e-5f);
    matrix turn;
    turn.rotate(vector(0, 0, 1), 90.0f);
    wall->set_transform_matrix(turn);
    const std::string path = path_in_folder("wall.obj");
    doc().save(path);
    const std::string text = read_file(path);
    const auto at = text.find("vn ");
    ASSERT_NE(at, std::string::npos);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "vn %f %f %f", &x, &y, &z), 3);
    // Turned like the positions: (x, y, z) becomes (-y, x, z).
    EXPECT_NEAR(x, -n.y, 1e-5f);
    EXPECT_NEAR(y, n.x, 1e-5f);
    EXPECT_NEAR(z, n.z, 1e-5f);
}

TEST_F(obj_file_handler_test, a_round_trip_keeps_counts_positions_uvs_and_corner_order)
{
    matrix moved;
    moved.translate(vector(0.5f, -2, 3));
    const auto m = round_trip_moved_cube("cube.obj", moved);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->name(), "cube");
    ASSERT_EQ(m[0]->vertex_count(), 8);
    ASSERT_EQ(m[0]->face_count(), 6);
    const auto positions = unit_cube_positions();
    const auto faces = unit_cube_faces();
    // Vertices are numbered by first use; every corner keeps its place and its uv.
    for (int i = 0; i < 6; ++i) {
        const face& f = m[0]->faces()[i];
        ASSERT_EQ(f.angle_count, 4);
        for (int k = 0; k < 4; ++k) {
            const vector expected = moved * positions[faces[i].vertex_indices[k]];
            EXPECT_NEAR((m[0]->vertices()[f.vertex_indices[k]].pos - expected).length(), 0.0f, 1e-5f) << i;
            EXPECT_EQ(f.uv_list[k], faces[i].uv_list[k]);
        }
    }
}

TEST_F(obj_file_handler_test, a_failed_export_leaves_the_old_file_intact)
{
    expect_failed_save_keeps_the_old_file("kept.obj");
}

TEST_F(obj_file_handler_test, a_target_in_a_missing_folder_fails_with_its_path)
{
    add_mesh("cube", unit_cube_positions(), unit_cube_faces());
    const std::string path = path_in_folder("no/such/folder/out.obj");
    EXPECT_THROW_MESSAGE(doc().save(path), std::runtime_error,
                         "failed to open " + path + ": cannot create a temporary file for \"" + path +
                             "\": No such file or directory");
}

TEST_F(obj_file_handler_test, opening_a_bad_file_leaves_the_open_document_untouched)
{
    expect_failed_open_keeps_the_document("bad.obj", "v 0 0 0\nf 1 2 3\n");
}

TEST_F(obj_file_handler_test, opening_a_file_replaces_the_document)
{
    add_mesh("old", unit_cube_positions(), unit_cube_faces());
    doc().load(exchange_fixture("groups.obj"));
    EXPECT_EQ(meshes().size(), 3u);
    EXPECT_EQ(meshes()[0]->name(), "plate");
}

// A flat grid of `side` x `side` quads, as one object.
std::string grid(int side)
{
    std::string text;
    char line[64];
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            std::snprintf(line, sizeof line, "v %d %d 0\n", x, y);
            text += line;
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * (side + 1) + x + 1;
            std::snprintf(line, sizeof line, "f %d %d %d %d\n", a, a + 1, a + side + 2, a + side + 1);
            text += line;
        }
    return text;
}

// Bytes of the process in memory.
std::size_t resident_bytes()
{
    std::size_t resident = 0;
    for (const memory_mapping& m : memory_mappings()) resident += m.resident_bytes;
    return resident;
}

// A close keeps what the document took, for a load or import that follows it in the
// same command or script; the program's idle hook gives it back to the system. The
// document is smaller than what the heap keeps free by itself: that the heap keeps
// more than that until the idle hook runs is the heap's own test.
TEST_F(obj_file_handler_test, a_closed_documents_memory_within_what_the_heap_keeps_serves_the_next_import_and_goes_back_when_idle)
{
    if (!c_library_heap_in_use())
        GTEST_SKIP() << "the C library's heap is not in use here";
    // On one thread: the heap's free memory is then in one place, where the next
    // import takes it.
    const one_processor one;
    ASSERT_TRUE(one.bound());
    const std::string path = write_file("grid.obj", grid(400));
    release_kept_memory();
    const std::size_t start = resident_bytes();
    doc().import_other_file(path);
    ASSERT_EQ(meshes().size(), 1u);
    const std::size_t imported = resident_bytes();
    ASSERT_GT(imported, start + (std::size_t(8) << 20)) << "too small a document to tell";
    const std::size_t taken = imported - start;

    reset();
    EXPECT_TRUE(kept_memory_release_pending());
    const std::size_t closed = resident_bytes();
    EXPECT_GT(closed, start + taken / 2) << "the close gave the memory back at once";
    doc().import_other_file(path);
    ASSERT_EQ(meshes().size(), 1u);
    EXPECT_LT(resident_bytes(), closed + taken / 4) << "the import took new memory, not the closed document's";
    // The import did not run the release it found pending.
    EXPECT_TRUE(kept_memory_release_pending());

    reset();
    EXPECT_TRUE(run_pending_kept_memory_release());
    EXPECT_FALSE(kept_memory_release_pending());
    EXPECT_LT(resident_bytes(), start + taken / 4) << "the idle hook kept the closed document's memory";
}

} // namespace
} // namespace pelarn::test
