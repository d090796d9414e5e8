/*
 * Runs short Python scripts against the tone_curve class of pelarn_api and compares all they print
 * with an exact text. Each test builds its own curve, changes it through properties and methods,
 * and prints the state as it goes. Expected exceptions are caught inside the script, so the same
 * run can go on to show that a refused change left the curve alone. On a mismatch the script's
 * error text joins the failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

class tone_curve_class_test : public script_test {};

// init() has to undo both the two added points and the step interpolation, so the third printed
// line repeats the defaults of the first. The value 9 names no interpolation type: it raises
// ValueError, and the closing 1 is the integer value of cubic, still in place.
TEST_F(tone_curve_class_test, the_default_curve_and_init)
{
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.tone_curve()\n"
                                "print(c.all_cp, c.interpolation_type, c.cp_count, c.cp(1))\n"
                                "c.interpolation_type = P.tone_curve_interpolation_type.step\n"
                                "c.add_cp(0.25, 0.5); c.add_cp(0.75, 0.5)\n"
                                "print(c.cp_count, c.interpolation_type)\n"
                                "c.init()\n"
                                "print(c.all_cp, c.interpolation_type)\n"
                                "try:\n"
                                "    c.interpolation_type = P.tone_curve_interpolation_type(9)\n"
                                "except ValueError as e:\n"
                                "    print(str(e).endswith('invalid enum value'), int(c.interpolation_type))\n");
    EXPECT_EQ(r.out, "[(0.0, 0.0), (1.0, 1.0)] tone_curve_interpolation_type.cubic 2 (1.0, 1.0)\n"
                     "4 tone_curve_interpolation_type.step\n"
                     "[(0.0, 0.0), (1.0, 1.0)] tone_curve_interpolation_type.cubic\n"
                     "True 1\n")
        << r.err;
}

// The generator yields x = 1, 0 and 0.5, and the curve reads back in ascending x. Four bad inputs
// follow: a list in place of a tuple, a tuple of one, a text coordinate and a number that can't be
// iterated. After each TypeError the flat curve at 0.5 is still there. Two points at x = 0.5 raise
// RuntimeError and leave the count at 2.
TEST_F(tone_curve_class_test, points_come_from_any_iterable_of_tuples)
{
    const script_result r =
        run("import pelarn_api as P\n"
            "c = P.tone_curve(points=((x / 4, x / 4) for x in (4, 0, 2)))\n"
            "print(c.all_cp)\n"
            "c.set_all_cp([(0, 0), (1, 1)]); print(c.all_cp)\n"
            "c.all_cp = [(0, 0.5), (1, 0.5)]; print(c.value(0.5), c.value(P.color(0, 1, 0.5)))\n"
            "for bad in ([(0, 0), [1, 1]], [(0,)], [(0, 'a')], 5):\n"
            "    try:\n"
            "        c.set_all_cp(bad)\n"
            "    except TypeError:\n"
            "        print('TypeError', c.all_cp == [(0, 0.5), (1, 0.5)])\n"
            "try:\n"
            "    c.set_all_cp([(0.5, 0), (0.5, 1)])\n"
            "except RuntimeError as e:\n"
            "    print(str(e).endswith('two points that ahave same x coordinate found'), c.cp_count)\n"
            "try:\n"
            "    P.tone_curve([(0, float('nan')), (1, 1)])\n"
            "except ValueError:\n"
            "    print('not finite')\n");
    EXPECT_EQ(r.out, "[(0.0, 0.0), (0.5, 0.5), (1.0, 1.0)]\n"
                     "[(0.0, 0.0), (1.0, 1.0)]\n"
                     "0.5 (0.5, 0.5, 0.5)\n"
                     "TypeError True\nTypeError True\nTypeError True\nTypeError True\n"
                     "True 2\n"
                     "not finite\n")
        << r.err;
}

// Adding a second point at x = 0.5 returns the index of the first, 1, and keeps its y of 0.75.
// Coordinates come back as single precision widened to double, hence 0.20000000298023224 for 0.2.
// With three points left, indices 3 and -1 are refused: cp raises IndexError, remove_cp and
// set_cp_pos RuntimeError. Four index errors and three non-finite ones make the final 7.
TEST_F(tone_curve_class_test, control_points_by_index)
{
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.tone_curve()\n"
                                "print(c.add_cp(0.5, 0.75), c.add_cp(0.5, 0.1), c.cp(1))\n"
                                "print(c.add_cp(0.25), round(c.cp(1)[1], 3) == round(c.value(0.25), 3))\n"
                                "c.set_cp_pos(1, 0.2, 0.3); print(c.cp(1))\n"
                                "c.remove_cp(1); print(c.cp_count)\n"
                                "bad = []\n"
                                "for f, error in ((lambda: c.cp(3), IndexError), (lambda: c.cp(-1), IndexError),\n"
                                "                 (lambda: c.remove_cp(3), RuntimeError),\n"
                                "                 (lambda: c.set_cp_pos(-1, 0.5, 0.5), RuntimeError)):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except error as e:\n"
                                "        bad.append(str(e).endswith('invalid index'))\n"
                                "print(bad, c.cp_count)\n"
                                "for f in (lambda: c.add_cp(float('nan'), 0), lambda: c.add_cp(float('inf')),\n"
                                "          lambda: c.set_cp_pos(1, 0.5, float('nan'))):\n"
                                "    try:\n"
                                "        f()\n"
                                "    except ValueError:\n"
                                "        bad.append('finite')\n"
                                "print(len(bad), c.cp_count)\n");
    EXPECT_EQ(r.out, "1 1 (0.5, 0.75)\n"
                     "1 True\n"
                     "(0.20000000298023224, 0.30000001192092896)\n"
                     "3\n"
                     "[True, True, True, True] 3\n"
                     "7 3\n")
        << r.err;
}

} // namespace
} // namespace pelarn::test
