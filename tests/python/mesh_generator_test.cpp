/*
 * Runs small Python scripts against the shape generators of pelarn_mesh_util_api and compares the
 * text they print. A generator takes a position, a size and two or three division counts, and
 * returns a list of vertices and a list of faces that polygon_mesh.edit accepts. The tests follow
 * a call through its stages: the check of the counts, the check of the memory needed, the making
 * of the lists, and the life of their values afterwards. r.err is only added to the message of a
 * failed comparison.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "python/script_test.h"
#include "support/test_helpers.h"
#include "util/memory_budget.h"

namespace pelarn::test {
namespace {

// Adds nothing to script_test and only gives these tests a suite name of their own.
class mesh_generator_test : public script_test {};

// The first bad count decides the error: box_mesh(10001, 0, 1) reports the 10001 as too large and
// does not get as far as the 0. A count below 1 is invalid and one above 10000 is too large; 10000
// itself passes, as a later test shows with a mesh of 10000 by 1.
TEST_F(mesh_generator_test, counts_are_checked_in_argument_order)
{
    // error() keeps only the text after the last ': ' of the message, so whatever stands before it
    // is not compared. In the loop one count at a time is -1 and the others are 2, which ties the
    // refusal to that one position; a True from the comparison adds 1 to bad.
    const script_result r = run("import pelarn_api as P, pelarn_mesh_util_api as U\n"
                                "p, s = P.vector(0, 0, 0), P.vector(1, 1, 1)\n"
                                "def error(f, *counts):\n"
                                "    try:\n"
                                "        f(p, s, *counts)\n"
                                "        return 'made'\n"
                                "    except ValueError as e:\n"
                                "        return str(e).split(': ')[-1]\n"
                                "print(error(U.rectangle_mesh, 0, 1), error(U.rectangle_mesh, 1, 10001),\n"
                                "      error(U.box_mesh, 10001, 0, 1), error(U.box_mesh, 1, 1, -3))\n"
                                "gens = ((U.rectangle_mesh, 2), (U.box_mesh, 3), (U.circle_mesh, 2), (U.sphere_mesh, 2),\n"
                                "        (U.cylinder_mesh, 3), (U.corn_mesh, 3), (U.ring_mesh, 2))\n"
                                "bad = 0\n"
                                "for f, n in gens:\n"
                                "    for i in range(n):\n"
                                "        counts = [2] * n\n"
                                "        counts[i] = -1\n"
                                "        bad += error(f, *counts) == 'invalid division argument'\n"
                                "print(bad)\n"
                                "vs, fs = U.rectangle_mesh(p, s, 1, 1)\n"
                                "print(len(vs), len(fs), type(vs[0]).__name__, type(fs[0]).__name__)\n");
    // 17 is the sum of the count arguments of the seven generators, 2 + 3 + 2 + 2 + 3 + 3 + 2, so
    // it must change when a generator is added to gens. The last line is the smallest rectangle:
    // one division each way gives 4 vertices and 1 face.
    EXPECT_EQ(r.out, "invalid division argument too large division argument too large division argument "
                     "invalid division argument\n17\n4 1 vertex face\n")
        << r.err;
}

TEST_F(mesh_generator_test, every_shape_makes_a_valid_mesh_and_keywords_match_positions)
{
    // kw lists the counts in positional order, since kw.values() is passed by position. The second
    // call gives the same counts reversed, with size before pos, so equal results show that the
    // names alone place the arguments. The size has a y of 0, so shapes without any extent in y
    // must also give lists that edit takes; edit raises on a bad index, which would end the script
    // and leave the later lines out.
    const script_result r = run("import pelarn_api as P, pelarn_mesh_util_api as U\n"
                                "p, s = P.vector(1, 2, 3), P.vector(2, 0, 2)\n"
                                "for f, kw in ((U.rectangle_mesh, dict(divx=3, divy=2)), (U.box_mesh, dict(divx=2, divy=3, divz=4)),\n"
                                "              (U.circle_mesh, dict(divx=6, divz=2)), (U.sphere_mesh, dict(divx=8, divy=4)),\n"
                                "              (U.cylinder_mesh, dict(divx=6, divy=2, divz=1)), (U.corn_mesh, dict(divx=5, divy=2, divz=2)),\n"
                                "              (U.ring_mesh, dict(divx=8, divy=4))):\n"
                                "    vs, fs = f(p, s, *kw.values())\n"
                                "    vs2, fs2 = f(**dict(reversed(list(kw.items()))), size=s, pos=p)\n"
                                "    m = P.polygon_mesh.new()\n"
                                "    m.edit(vs, fs)\n"
                                "    print(f.__name__, m.vertex_count == len(vs), m.face_count == len(fs), repr(vs) == repr(vs2), repr(fs) == repr(fs2))\n");
    EXPECT_EQ(r.out, "rectangle_mesh True True True True\nbox_mesh True True True True\n"
                     "circle_mesh True True True True\nsphere_mesh True True True True\n"
                     "cylinder_mesh True True True True\ncorn_mesh True True True True\n"
                     "ring_mesh True True True True\n")
        << r.err;
}

TEST_F(mesh_generator_test, shapes_too_large_for_memory_raise_memory_error_at_once)
{
    // Counts of 10000 pass the check of the counts, so these refusals come from the memory check.
    // A box has 6 sides of 10000 by 10000 faces, hence 6 * 10^8. The final rectangle has the same
    // largest count but only 10000 faces, and must still be made after the two refusals.
    const script_result r = run("import pelarn_api as P, pelarn_mesh_util_api as U\n"
                                "p, s = P.vector(0, 0, 0), P.vector(1, 1, 1)\n"
                                "# 6 * 10^8 and 3 * 10^8 faces: hundreds of gigabytes as records and values.\n"
                                "for f, counts in ((U.box_mesh, (10000, 10000, 10000)), (U.cylinder_mesh, (10000, 10000, 10000))):\n"
                                "    try:\n"
                                "        f(p, s, *counts)\n"
                                "    except MemoryError as e:\n"
                                "        print(str(e).startswith('not enough memory for a mesh of'))\n"
                                "print(len(U.rectangle_mesh(p, s, 10000, 1)[1]))\n");
    EXPECT_EQ(r.out, "True\nTrue\n10000\n") << r.err;
}

// The memory a script may take is the process's budget, with its control group's
// limit, not the machine's memory: a group with 64 MiB left refuses a shape of
// hundreds of megabytes that the machine could hold, and still makes a small one.
TEST_F(mesh_generator_test, a_shape_beyond_the_control_group_limit_raises_memory_error)
{
    const std::string folder = make_temp_dir("pelarn_mesh_budget_");
    // Both streams are temporaries that close at the end of their statement, so the two files are
    // complete on disk before the budget can read them. 320 MiB less the 256 MiB in use leaves the
    // 64 MiB of this test.
    std::ofstream(folder + "/memory.max") << (std::uint64_t(320) << 20);
    std::ofstream(folder + "/memory.current") << (std::uint64_t(256) << 20);
    set_control_group_source(folder, "0::/\n");
    const script_result r = run("import pelarn_api as P, pelarn_mesh_util_api as U\n"
                                "p, s = P.vector(0, 0, 0), P.vector(1, 1, 1)\n"
                                "try:\n"
                                "    U.sphere_mesh(p, s, 1000, 1000)\n"
                                "    print('made')\n"
                                "except MemoryError as e:\n"
                                "    print(e)\n"
                                "print(len(U.rectangle_mesh(p, s, 10, 10)[1]))\n");
    // The source was set by a free function and not by the fixture, so it would outlast this test.
    // It is replaced before the folder is removed and before the check, and so no longer names a
    // folder that is gone.
    set_control_group_source("", "");
    std::filesystem::remove_all(folder);
    // MatchesRegex has to match the whole output, so a printed 'made' or a missing last line
    // fails. The counts of vertices and faces are fixed, while the two sizes in MB are left open
    // as runs of digits. The closing 100 is the 10 by 10 rectangle, made under the same limit.
    EXPECT_THAT(r.out, ::testing::MatchesRegex("not enough memory for a mesh of 1000002 vertices and 1000000 faces: "
                                               "it needs [0-9]+ MB of memory, but only [0-9]+ MB are available\n100\n"))
        << r.err;
}

// The values of a generated list share one array of records: each must still be a
// record of its own that outlives the list, the other values and the array's next
// use of the same memory.
TEST_F(mesh_generator_test, generated_values_are_separate_lasting_records)
{
    // Two by one divisions give 3 * 2 = 6 vertices, so valid indices run from -6 to 5, and 6 and
    // -7 are the first ones outside. One vertex and one face are then changed between unchanged
    // neighbours, which would show a write that reached the wrong record. After the lists are
    // gone, each 60 by 60 mesh takes 61 * 61 = 3721 vertices and 3600 faces.
    const script_result r = run("import pelarn_api as P, pelarn_mesh_util_api as U\n"
                                "vs, fs = U.rectangle_mesh(P.vector(0, 0, 0), P.vector(2, 0, 1), 2, 1)\n"
                                "print(type(vs) is list, type(fs) is list, len(vs), len(fs),\n"
                                "      all(type(v) is P.vertex for v in vs), all(isinstance(f, P.face) for f in fs))\n"
                                "print(vs[0] is vs[0], vs[0] is vs[1], vs[0] == vs[1], vs[-1] is vs[5])\n"
                                "for i in (6, -7):\n"
                                "    try:\n"
                                "        vs[i]\n"
                                "    except IndexError:\n"
                                "        print('IndexError', i)\n"
                                "vs[1].pos = P.vector(7, 8, 9)\n"
                                "fs[1].reverse()\n"
                                "print(vs[0], vs[1], vs[2], fs[0], fs[1])\n"
                                "m = P.polygon_mesh.new()\n"
                                "m.edit(vs, fs)\n"
                                "print(m.vertices[1], m.faces[0], m.faces[1])\n"
                                "v, f = vs[1], fs[1]\n"
                                "del vs, fs\n"
                                "# Large enough to be given the freed arrays' memory, were they freed.\n"
                                "for k in range(3):\n"
                                "    other = U.rectangle_mesh(P.vector(5, 5, 5), P.vector(1, 1, 1), 60, 60)\n"
                                "    del other\n"
                                "print(v, f, v.pos, f.vertex_indices)\n"
                                "v.pos = P.vector(1, 1, 1)\n"
                                "print(v, m.vertices[1])\n");
    // The size (2, 0, 1) is centred on the position, so x runs over -1, 0, 1 and z starts at -0.5.
    // Reversing face (1, 4, 5, 2) gives (5, 4, 1, 2), the same ring walked the other way. The last
    // line shows that the mesh holds copies: v moves to (1, 1, 1) while the mesh's vertex 1 stays
    // at (7, 8, 9).
    EXPECT_EQ(r.out, "True True 6 2 True True\n"
                     "True False False True\n"
                     "IndexError 6\nIndexError -7\n"
                     "pelarn.vertex(-1, 0, -0.5) pelarn.vertex(7, 8, 9) pelarn.vertex(1, 0, -0.5) pelarn.face(0, 3, 4, 1) "
                     "pelarn.face(5, 4, 1, 2)\n"
                     "pelarn.vertex(7, 8, 9) pelarn.face(0, 3, 4, 1) pelarn.face(5, 4, 1, 2)\n"
                     "pelarn.vertex(7, 8, 9) pelarn.face(5, 4, 1, 2) (7, 8, 9) [5, 4, 1, 2]\n"
                     "pelarn.vertex(1, 1, 1) pelarn.vertex(7, 8, 9)\n")
        << r.err;
}

} // namespace
} // namespace pelarn::test
