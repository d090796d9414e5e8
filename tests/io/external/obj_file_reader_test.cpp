// The OBJ reader cut into stretches, as a large file is read on several threads,
// gives exactly what one pass over the text gives: the same groups, vertices in the
// same order, the same faces and uvs, and the same first fault of the file.
#include "io/external/obj_file_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "io/external/near_vertex_check.h"
#include "models/mesh/duplicate_face_check.h"
#include "models/mesh_edge_build.h"
#include "support/one_processor.h"
#include "util/parallel_parts.h"

namespace pelarn::test {
namespace {

using ::testing::HasSubstr;

// A file of every form the reader knows, shuffled by `seed`: groups named and not,
// "o" and "g", groups without faces, "v" and "vt" lines between faces, corners
// v, v/t, v/t/n, v//n, negative references, polygons of 3 to 7 corners, corners that
// repeat a vertex and faces left with fewer than three, "v" lines no face uses.
std::string varied_obj(unsigned seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::string text = "# a comment\nv 0 0 0\nv 1 0 0\nvt 0 0\n";
    int positions = 2;
    int uvs = 1;
    for (int line = 0; line < 400; ++line) {
        switch (pick(0, 11)) {
        case 0:
        case 1:
            text += "v " + std::to_string(pick(0, 99)) + " " + std::to_string(pick(0, 99)) + " 0.5\n";
            ++positions;
            break;
        case 2:
            text += "vt 0." + std::to_string(pick(0, 9)) + " 0." + std::to_string(pick(0, 9)) + "\n";
            ++uvs;
            break;
        case 3: text += pick(0, 1) ? "g part" + std::to_string(line) + "\n" : (pick(0, 1) ? "o\n" : "g\n"); break;
        default: {
            const int corners = pick(3, 7);
            text += "f";
            std::string ref;
            for (int k = 0; k < corners; ++k) {
                // Now and then the vertex of the corner before: a repeated corner.
                if (k == 0 || pick(0, 5) != 0) {
                    const int v = pick(1, positions);
                    ref = pick(0, 3) == 0 ? std::to_string(v - positions - 1) : std::to_string(v);
                }
                switch (pick(0, 3)) {
                case 0: text += " " + ref; break;
                case 1: text += " " + ref + "/" + std::to_string(pick(1, uvs)); break;
                case 2: text += " " + ref + "/" + std::to_string(-pick(1, uvs)) + "/7"; break;
                default: text += " " + ref + "//3"; break;
                }
            }
            text += pick(0, 4) == 0 ? "\r\n" : "\n";
            if (pick(0, 20) == 0) text += "f 1 1 1\n";
            break;
        }
        }
    }
    return text;
}

void expect_same_groups(const std::vector<obj_file_reader::group>& expected,
                        const std::vector<obj_file_reader::group>& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t g = 0; g < expected.size(); ++g) {
        const obj_file_reader::group& e = expected[g];
        const obj_file_reader::group& a = actual[g];
        EXPECT_EQ(e.name, a.name) << what << " group " << g;
        EXPECT_EQ(e.named, a.named) << what << " group " << g;
        ASSERT_EQ(e.vertices.size(), a.vertices.size()) << what << " group " << g;
        for (std::size_t i = 0; i < e.vertices.size(); ++i)
            ASSERT_EQ(e.vertices[i].pos, a.vertices[i].pos) << what << " group " << g << " vertex " << i;
        ASSERT_EQ(e.faces.size(), a.faces.size()) << what << " group " << g;
        for (std::size_t i = 0; i < e.faces.size(); ++i) {
            const face& ef = e.faces[i];
            const face& af = a.faces[i];
            ASSERT_EQ(ef.angle_count, af.angle_count) << what << " group " << g << " face " << i;
            for (int k = 0; k < ef.angle_count; ++k) {
                ASSERT_EQ(ef.vertex_indices[k], af.vertex_indices[k]) << what << " group " << g << " face " << i;
                ASSERT_EQ(ef.uv_list[k], af.uv_list[k]) << what << " group " << g << " face " << i;
            }
        }
    }
}

// A group that comes with its edges and repeated-face check: the same as the
// mesh's own edge build and check give for its faces.
void expect_edges_and_repeats_as_the_mesh_finds_them(const obj_file_reader::group& g, const std::string& what)
{
    std::vector<face> faces = g.faces;
    std::vector<edge> edges;
    build_face_edges(faces, g.vertices.size(), edges);
    ASSERT_EQ(edges.size(), g.edges.size()) << what;
    for (std::size_t e = 0; e < edges.size(); ++e) ASSERT_EQ(edges[e].vertex_indices, g.edges[e].vertex_indices) << what;
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < faces[i].angle_count; ++k)
            ASSERT_EQ(faces[i].edge_indices[k], g.faces[i].edge_indices[k]) << what << " face " << i;
    EXPECT_TRUE(g.repeats_checked) << what;
    EXPECT_EQ(g.repeats_possible, has_duplicate_faces(g.faces)) << what;
}

TEST(obj_file_reader_test, reading_in_parts_gives_what_one_pass_gives)
{
    int with_edges = 0;
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        const std::string text = varied_obj(seed);
        const std::vector<obj_file_reader::group> one_pass = obj_file_reader::read(text);
        ASSERT_GT(one_pass.size(), 3u) << "the file should hold several groups with faces";
        for (const std::size_t parts : {1u, 2u, 3u, 8u, 60u}) {
            const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(parts) + " parts";
            const std::vector<obj_file_reader::group> in_parts = obj_file_reader::read_in_parts(text, parts);
            expect_same_groups(one_pass, in_parts, what);
            for (const obj_file_reader::group& g : in_parts) {
                if (!g.edges_built) continue;
                ++with_edges;
                expect_edges_and_repeats_as_the_mesh_finds_them(g, what + " group " + g.name);
            }
        }
    }
    EXPECT_GT(with_edges, 20) << "groups read on threads come with their edges";
}

TEST(obj_file_reader_test, repeated_faces_of_a_group_read_on_threads_are_told)
{
    // A strip of 40 triangles, each on its own three vertices, then the same with
    // one of them again, turned.
    std::string text;
    for (int i = 0; i < 42; ++i) text += "v " + std::to_string(i) + " " + std::to_string(i % 2) + " 0\n";
    for (int i = 1; i <= 40; ++i) text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    for (const bool repeated : {false, true}) {
        const std::string file = repeated ? text + "f 7 5 6\n" : text;
        const std::vector<obj_file_reader::group> groups = obj_file_reader::read_in_parts(file, 3);
        ASSERT_EQ(groups.size(), 1u);
        ASSERT_TRUE(groups[0].repeats_checked);
        EXPECT_EQ(groups[0].repeats_possible, repeated);
    }
}

std::string fault_of(const std::string& text, std::size_t parts)
{
    try {
        if (parts == 0)
            obj_file_reader::read(text);
        else
            obj_file_reader::read_in_parts(text, parts);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no fault";
}

struct obj_fault_case {
    const char* name;
    const char* first;
    const char* second;
    const char* message;
};

class obj_first_fault_test : public ::testing::TestWithParam<obj_fault_case> {};

TEST_P(obj_first_fault_test, is_the_one_reported_however_the_text_is_cut)
{
    // Good faces before, between and after the two faults, so that the faults fall
    // into different stretches of one group.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";
    const std::string good = "f 1 2 3\nf 1/1 2/1 3/1\n";
    for (int i = 0; i < 10; ++i) text += good;
    text += std::string(GetParam().first) + "\n";  // line 25
    for (int i = 0; i < 10; ++i) text += good;
    text += std::string(GetParam().second) + "\n";
    for (int i = 0; i < 10; ++i) text += good;
    EXPECT_THAT(fault_of(text, 0), HasSubstr(GetParam().message));
    for (const std::size_t parts : {1u, 2u, 5u, 30u})
        EXPECT_EQ(fault_of(text, parts), fault_of(text, 0)) << parts << " parts";
}

INSTANTIATE_TEST_SUITE_P(
    cases, obj_first_fault_test,
    ::testing::Values(obj_fault_case{"vertex_then_short", "f 1 2 9", "f 1 2", "vertex reference 9 out of range in line 25"},
                      obj_fault_case{"short_then_vertex", "f 1 2", "f 1 2 9", "invalid angle count in line 25"},
                      obj_fault_case{"texture_then_vertex", "f 1/1 2/4 3/1", "f 0 1 2",
                                     "texture reference 4 out of range in line 25"},
                      obj_fault_case{"negative_then_texture", "f -4 1 2", "f 1/2 2/1 3/1",
                                     "vertex reference -4 out of range in line 25"},
                      // The second fault comes first within its face: the corner order decides.
                      obj_fault_case{"within_a_face", "f 1/9 7 3", "f 1 2", "texture reference 9 out of range in line 25"}),
    [](const ::testing::TestParamInfo<obj_fault_case>& info) { return std::string(info.param.name); });

TEST(obj_file_reader_test, near_lines_anywhere_in_the_file_leave_the_weld_possible)
{
    const std::string faces = "f 1 2 3\ng second\nf 3 2 4\n";
    const std::string apart = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    for (const obj_file_reader::group& g : obj_file_reader::read_in_parts(apart + faces, 2, 0.01f))
        EXPECT_FALSE(g.near_possible);
    // A fifth line near the first, used by no face: still said to be possible.
    for (const obj_file_reader::group& g : obj_file_reader::read_in_parts(apart + "v 0.005 0 0\n" + faces, 2, 0.01f))
        EXPECT_TRUE(g.near_possible);
    // Not asked to look: possible.
    for (const obj_file_reader::group& g : obj_file_reader::read_in_parts(apart + faces, 2)) EXPECT_TRUE(g.near_possible);
}

// Near "v" lines tell a group that it holds near vertices only when it holds every
// line of the file. Such a group goes to the weld, which finds its edges: read on
// threads, it comes without; every other group read on threads comes with them.
TEST(obj_file_reader_test, near_lines_are_near_vertices_of_a_group_that_holds_every_line)
{
    struct near_case {
        const char* name;
        std::string text;
        float distance;
        std::vector<bool> found;  // per group
    };
    const std::string square = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    const std::string strip = "f 1 2 3\nf 2 4 3\nf 1 2 3\nf 2 4 3\nf 3 2 1\n";
    const near_case cases[] = {
        {"one group, a line near another", square + "v 0.005 0 0\n" + strip + "f 2 4 3 5\n", 0.01f, {true}},
        {"the near line unused", square + "v 0.005 0 0\n" + strip, 0.01f, {false}},
        {"two groups share the lines",
         square + "v 0.005 0 0\nf 1 2 3\nf 1 2 5\nf 3 2 1\nf 1 3 5\nf 5 2 1\ng second\n" + strip, 0.01f,
         {false, false}},
        {"no near lines", square + strip + "f 2 4 3\n", 0.01f, {false}},
        {"not asked to look", square + "v 0 0 0\n" + strip + "f 2 4 3 5\n", 0.0f, {false}},
    };
    int with_edges = 0;
    for (const near_case& c : cases) {
        for (const std::size_t parts : {1u, 3u}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(parts) + " parts";
            const std::vector<obj_file_reader::group> groups = obj_file_reader::read_in_parts(c.text, parts, c.distance);
            std::vector<bool> found;
            for (const obj_file_reader::group& g : groups) {
                found.push_back(g.near_found);
                if (g.near_found) {
                    EXPECT_TRUE(g.near_possible) << what;
                    EXPECT_FALSE(g.edges_built) << what;
                    EXPECT_TRUE(g.edges.empty()) << what;
                } else if (g.edges_built) {
                    ++with_edges;
                    expect_edges_and_repeats_as_the_mesh_finds_them(g, what);
                }
            }
            EXPECT_EQ(found, c.found) << what;
        }
    }
    if (usable_hardware_threads() > 1) {
        EXPECT_EQ(with_edges, 10) << "groups read on threads come with their edges";
    }
}


// A file of `groups` objects, each with its own "v" and "vt" lines and `faces`
// polygons over them, some corners naming lines of earlier objects (absolute and
// negative), some repeating a vertex; now and then a group with no faces or no
// name. `fault_in` lists the objects that get a face naming no "v" line.
std::string objects_obj(unsigned seed, const std::vector<int>& faces_per_group, const std::vector<int>& fault_in = {})
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::string text;
    int positions = 0;
    int uvs = 0;
    for (std::size_t g = 0; g < faces_per_group.size(); ++g) {
        const int own = 8 + pick(0, 8);
        for (int i = 0; i < own; ++i)
            text += "v " + std::to_string(pick(0, 999)) + " " + std::to_string(g) + " 0." + std::to_string(pick(0, 9)) + "\n";
        text += "vt 0." + std::to_string(pick(0, 9)) + " 0.5\nvt 0.25 0." + std::to_string(pick(0, 9)) + "\n";
        const int first_own = positions + 1;
        positions += own;
        uvs += 2;
        switch (pick(0, 9)) {
        case 0: text += "g\n"; break;
        case 1: text += "o object" + std::to_string(g) + "\ng\n"; break;  // a group with no faces
        default: text += (pick(0, 1) ? "o object" : "g part") + std::to_string(g) + "\n"; break;
        }
        for (int f = 0; f < faces_per_group[g]; ++f) {
            const int corners = pick(3, 6);
            text += "f";
            int v = 0;
            for (int k = 0; k < corners; ++k) {
                if (k == 0 || pick(0, 7) != 0) v = pick(0, 9) == 0 ? pick(1, positions) : pick(first_own, positions);
                const std::string ref = pick(0, 4) == 0 ? std::to_string(v - positions - 1) : std::to_string(v);
                text += pick(0, 1) ? " " + ref + "/" + std::to_string(pick(1, uvs)) : " " + ref;
            }
            text += "\n";
        }
        for (const int faulty : fault_in)
            if (faulty == static_cast<int>(g)) text += "f 1 2 " + std::to_string(positions + 5) + "\n";
    }
    return text;
}

std::vector<obj_file_reader::group> read_on_one_processor(const std::string& text, float distance)
{
    const one_processor one;
    EXPECT_TRUE(one.bound());
    EXPECT_EQ(usable_hardware_threads(), 1);
    return obj_file_reader::read(text, distance);
}

// Numbers read as 0 for not being finite are counted over the whole file and the
// first such line is named by its line in the file, however the file is cut up.
TEST(obj_file_reader_test, numbers_that_are_not_finite_are_counted_and_the_first_named_in_every_way_of_reading)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 400; ++i) text += "f 1 2 3\n";
    text += "v 1 nan 0\nvt 0 0\nvt 1e39 0\n";
    for (int i = 0; i < 400; ++i) text += "f 1 2 3\n";
    text += "v -inf 0 0\n";
    const auto expect_noted = [](const numbers_read_as_zero& n, const std::string& what) {
        EXPECT_EQ(n.lines, 3u) << what;
        EXPECT_EQ(n.first_line, 404) << what;
        EXPECT_EQ(n.first_text, "v 1 nan 0") << what;
    };
    for (const std::size_t parts : {1u, 2u, 5u}) {
        numbers_read_as_zero noted;
        obj_file_reader::read_in_parts(text, parts, 0.0f, &noted);
        expect_noted(noted, std::to_string(parts) + " parts");
    }
    numbers_read_as_zero noted;
    {
        const one_processor one;
        obj_file_reader::read(text, 0.0f, &noted);
    }
    expect_noted(noted, "one processor");
}

// On one processor the file is read group by group, each put together as soon as
// its faces are read: the groups, and the first fault, are those of a read in parts.
TEST(obj_file_reader_test, a_read_on_one_processor_gives_what_a_read_in_parts_gives)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const std::string text = varied_obj(seed);
        const std::string what = "seed " + std::to_string(seed);
        expect_same_groups(obj_file_reader::read_in_parts(text, 3), read_on_one_processor(text, 0.0f), what);
        // A line of no "v" line and one of too few corners, late in the file: the
        // groups before them are already made when they are met.
        for (const char* fault : {"f 1 2 99999", "f 1 2", "f 1/99999 2 3", "f 1 2 99999999999999999999"}) {
            const std::string faulty = text + "g late\nf 1 2 3\n" + fault + "\nf 1 2 3\n";
            std::string alone;
            {
                const one_processor one;
                alone = fault_of(faulty, 0);
            }
            EXPECT_NE(alone, "no fault") << what << ", " << fault;
            EXPECT_EQ(alone, fault_of(faulty, 3)) << what << ", " << fault;
        }
    }
}

// Files of many objects put their groups together side by side, one to a thread;
// large groups take the threads for themselves. Either way the groups are those of
// a read on one processor, where every group is put together after the one before.
TEST(obj_file_reader_test, files_of_many_objects_read_on_threads_give_what_one_processor_gives)
{
    struct objects_case {
        const char* name;
        std::vector<int> faces_per_group;
    };
    const std::vector<int> many_small(400, 40);
    std::vector<int> mixed(120, 25);
    mixed[3] = 30000;
    mixed[60] = 9000;
    mixed[119] = 26000;
    const objects_case cases[] = {
        {"many small groups", many_small},
        {"a few large groups", {26000, 30000, 24000}},
        {"small and large groups mixed", mixed},
    };
    for (const objects_case& c : cases) {
        for (const float distance : {0.0f, 0.01f}) {
            const std::string text = objects_obj(7, c.faces_per_group);
            const std::string what = std::string(c.name) + (distance > 0.0f ? ", looking for near lines" : "");
            const std::vector<obj_file_reader::group> alone = read_on_one_processor(text, distance);
            ASSERT_GT(alone.size(), c.faces_per_group.size() * 8 / 10) << what;
            const auto expect_as_alone = [&](const std::vector<obj_file_reader::group>& read, const std::string& how) {
                expect_same_groups(alone, read, what + ", " + how);
                ASSERT_EQ(alone.size(), read.size());
                // What the read tells of near vertices holds, though it looks only where
                // looking pays.
                for (std::size_t g = 0; distance > 0.0f && g < read.size(); ++g) {
                    const bool near = has_near_vertices(read[g].vertices, distance);
                    EXPECT_TRUE(read[g].near_possible || !near) << what << ", " << how << " group " << g;
                    EXPECT_TRUE(!read[g].near_found || near) << what << ", " << how << " group " << g;
                }
                for (const obj_file_reader::group& g : read)
                    if (g.edges_built) expect_edges_and_repeats_as_the_mesh_finds_them(g, what + ", " + how);
            };
            expect_as_alone(obj_file_reader::read(text, distance), "every processor");
            for (const std::size_t parts : {1u, 4u, 16u})
                expect_as_alone(obj_file_reader::read_in_parts(text, parts, distance), std::to_string(parts) + " parts");
        }
    }
}

// Of several objects with a fault, the first in the file is the one reported,
// however many groups are put together at once.
TEST(obj_file_reader_test, the_first_faulty_object_of_the_file_is_the_one_reported)
{
    const std::vector<int> faces(300, 40);
    for (const std::vector<int>& faulty : {std::vector<int>{250}, std::vector<int>{40, 250}, std::vector<int>{3, 4, 299}}) {
        const std::string text = objects_obj(11, faces, faulty);
        std::string alone;
        {
            const one_processor one;
            alone = fault_of(text, 0);
        }
        EXPECT_THAT(alone, HasSubstr("vertex reference")) << faulty.front();
        EXPECT_EQ(fault_of(text, 0), alone) << "first faulty object " << faulty.front();
        for (const std::size_t parts : {1u, 5u})
            EXPECT_EQ(fault_of(text, parts), alone) << "first faulty object " << faulty.front() << ", " << parts << " parts";
    }
}

} // namespace
} // namespace pelarn::test
