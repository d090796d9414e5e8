/*
 * Runs Python scripts and compares everything they print with a literal, so a wrong value or a
 * missing line fails the test. The scripts work on the light accessors of pelarn_api: creation,
 * plain values, undo, and the tie between position, direction, focus and radius. The last test
 * first builds a transformed group in C++ and then lets a script find the light inside it. The
 * script's error text goes into the failure message, since an uncaught exception would otherwise
 * show only as missing output.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/matrix.h"
#include "models/group_model.h"
#include "models/point_light.h"
#include "models/root_model.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

class light_accessor_test : public script_test {};

TEST_F(light_accessor_test, each_kind_is_created_in_one_undo_step_with_its_own_class)
{
    // The ambient light is made last on purpose: it is the one kind that is not a light_base, and
    // the single undo at the end must take away that light alone.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "made = [k.new() for k in (P.directional_light, P.point_light, P.plane_light, P.ambient_light)]\n"
                                "print([type(x).__name__ for x in P.model.root.children])\n"
                                "print([isinstance(x, P.light_base) for x in made], [isinstance(x, P.model) for x in made])\n"
                                "print([hasattr(P.ambient_light, n) for n in ('focus', 'dir', 'focus_select', 'shadow')])\n"
                                "h.undo()\n"
                                "print([x.is_alive for x in made], P.model.count)\n");
    // The children come out in reverse order of creation because a new light goes to the front of
    // the root's list. After the undo the count is 4, one more than the three lights still alive.
    EXPECT_EQ(r.out, "['ambient_light', 'plane_light', 'point_light', 'directional_light']\n"
                     "[True, True, True, False] [True, True, True, True]\n"
                     "[False, False, False, False]\n"
                     "[True, True, True, False] 4\n")
        << r.err;
}

TEST_F(light_accessor_test, values_round_trip_and_undo_exactly)
{
    // The history is cleared after the lights are made, so the undo loop stops at their initial
    // values and does not remove the lights themselves. The initial intensity is not written down
    // here; a fresh point light supplies it for the comparison.
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "p = P.point_light.new(); q = P.plane_light.new(); a = P.ambient_light.new()\n"
                                "h.clear()\n"
                                "p.color = P.color(0.5, 0.25, 1)\n"
                                "p.intensity = 3\n"
                                "p.is_spot_light = True\n"
                                "p.spot_angle = 40\n"
                                "q.width = 2; q.height = 4; q.both_side = True\n"
                                "a.intensity = 0.5; a.color = P.color(1, 0, 0)\n"
                                "print(p.color, p.intensity, p.is_spot_light, p.spot_angle, q.width, q.height, q.both_side)\n"
                                "print(a.intensity, a.color)\n"
                                "n = 0\n"
                                "while h.undo(): n += 1\n"
                                "print(n > 0, p.intensity == P.point_light.new().intensity, p.is_spot_light, q.width != 2)\n");
    EXPECT_EQ(r.out, "(0.5, 0.25, 1) 3.0 True 40.0 2.0 4.0 True\n0.5 (1, 0, 0)\nTrue True False True\n") << r.err;
}

// Setting the radius must slide the focus along the unchanged direction: with radius 7 the focus
// ends 7 from the position, while position and direction stay within 1e-5.
TEST_F(light_accessor_test, radius_moves_only_the_focus)
{
    const script_result r = run("import pelarn_api as P\n"
                                "for kind in (P.point_light, P.plane_light):\n"
                                "    l = kind.new()\n"
                                "    pos, d = l.pos, l.dir\n"
                                "    l.radius = 7\n"
                                "    print(round(l.radius, 4), (l.pos - pos).length < 1e-5, (l.dir - d).length < 1e-5,\n"
                                "          round((l.focus - l.pos).length, 4))\n");
    EXPECT_EQ(r.out, "7.0 True True 7.0\n7.0 True True 7.0\n") << r.err;
}

TEST_F(light_accessor_test, radius_local_under_a_moved_parent_and_finite_values)
{
    // The light sits under a scaled and shifted parent, so its local and world values can differ;
    // pos_local and radius_local must be read and written in the local ones.
    auto* parent = new group_model;
    doc().add_data(parent);
    model::root()->insert_child(0, parent);
    auto* light = new point_light;
    doc().add_data(light);
    parent->insert_child(0, light);
    matrix scaled = matrix::identity();
    scaled.scale(vector(1, 0, 0), 2.0f);
    scaled.translate(vector(3, 0, 0));
    parent->set_transform_matrix(scaled);
    // Each of the six assignments carries a NaN or an infinity and must raise ValueError. The last
    // line then shows that the refused position and radius left the earlier values in place.
    const script_result r = run("import pelarn_api as P\n"
                                "l = [x for x in P.model.all if type(x).__name__ == 'point_light'][0]\n"
                                "pos = l.pos_local\n"
                                "l.radius_local = 5\n"
                                "print(round(l.radius_local, 4), l.pos_local == pos)\n"
                                "errors = 0\n"
                                "for n, v in (('pos', P.vector(float('nan'), 0, 0)), ('dir', P.vector(0, float('inf'), 0)),\n"
                                "             ('intensity', float('nan')), ('color', P.color(float('nan'), 0, 0)),\n"
                                "             ('radius', float('inf')), ('spot_angle', float('nan'))):\n"
                                "    try:\n"
                                "        setattr(l, n, v)\n"
                                "    except ValueError:\n"
                                "        errors += 1\n"
                                "print(errors, l.pos_local == pos, round(l.radius_local, 4))\n");
    EXPECT_EQ(r.out, "5.0 True\n6 True 5.0\n") << r.err;
}

} // namespace
} // namespace pelarn::test
