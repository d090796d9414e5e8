/*
 * Drives the camera accessor from Python and compares the printed text with exact lines. A script
 * makes or finds a camera, changes it or undoes its creation, and prints what is left; `run`
 * returns that text as `out` and the error text as `err`, which the checks add to a failure
 * message. Two tests make the camera in the script, while the last builds a parent and camera in
 * C++ so that global and local positions differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/matrix.h"
#include "models/camera.h"
#include "models/group_model.h"
#include "models/root_model.h"
#include "models/model.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

class camera_accessor_test : public script_test {};

TEST_F(camera_accessor_test, new_camera_is_one_undo_step_and_dies_with_it)
{
    // The camera accessor is no `P.model` and has no `is_alive`, so the script finds out that it
    // is dead by reading properties. Each RuntimeError with the expected ending adds True, which
    // counts as 1: eleven names give 11. The model count of 1 after the undo is the root alone.
    const script_result r = run("import pelarn_api as P\n"
                                "c = P.camera.new()\n"
                                "print(type(P.model.root.first_child).__name__, isinstance(c, P.model),\n"
                                "      [hasattr(c, n) for n in ('name', 'parent', 'delete', 'is_alive')])\n"
                                "P.get_history().undo()\n"
                                "bad = 0\n"
                                "for n in ('pos', 'pos_local', 'focus', 'zoom', 'roll', 'yaw', 'pitch', 'eye_dir',\n"
                                "          'up_dir', 'orthogonal', 'matrix_global_to_camera'):\n"
                                "    try:\n"
                                "        getattr(c, n)\n"
                                "    except RuntimeError as e:\n"
                                "        bad += str(e).endswith('the real object of the proxy has been deleted!')\n"
                                "print(bad, P.model.count)\n");
    EXPECT_EQ(r.out, "camera False [False, False, False, False]\n11 1\n") << r.err;
}

TEST_F(camera_accessor_test, removed_cameras_reach_the_removal_hooks_flagged)
{
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "got = []\n"
                                "hooks = [d.connect_model_removed(lambda doc, m: got.append(('model', type(m).__name__))),\n"
                                "         d.connect_data_removed(lambda doc, m: got.append(('data', type(m).__name__)))]\n"
                                "c = P.camera.new()\n"
                                "P.get_history().undo()\n"
                                "for h in hooks: h.disconnect()\n"
                                "print(got)\n"
                                "try:\n"
                                "    P.get_history().redo()\n"
                                "    P.model.root.first_child.zoom\n"
                                "    print('alive again through a new accessor')\n"
                                "except RuntimeError as e:\n"
                                "    print(e)\n");
    // One undo reaches both hooks, the model hook first. The redo brings the camera back, and an
    // accessor fetched afresh from the root can read `zoom`.
    EXPECT_EQ(r.out, "[('model', 'camera'), ('data', 'camera')]\nalive again through a new accessor\n") << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(camera_accessor_test, global_positions_go_through_the_parent_and_values_must_be_finite)
{
    auto* parent = new group_model;
    doc().add_data(parent);
    model::root()->insert_child(0, parent);
    matrix moved = matrix::identity();
    moved.translate(vector(10, 0, 0));
    auto* cam = new camera;
    doc().add_data(cam);
    parent->insert_child(0, cam);
    // Moved after the link, so the camera moves with it.
    parent->set_transform_matrix(moved);
    // Drops the steps recorded by the setup, so that the undo calls in the script count its own
    // changes and the last one finds nothing.
    hist().clear();
    const script_result r = run("import pelarn_api as P\n"
                                "c = [x for x in P.model.all if type(x).__name__ == 'camera'][0]\n"
                                "c.pos = P.vector(11, 2, 3)\n"
                                "print(c.pos_local, (c.pos - P.vector(11, 2, 3)).length < 1e-4)\n"
                                "h = P.get_history()\n"
                                "c.zoom = c.zoom\n"
                                "c.roll = 30\n"
                                "print(h.undo(), c.roll, h.undo(), h.undo())\n"
                                "errors = 0\n"
                                "for n, v in (('pos', P.vector(float('nan'), 0, 0)), ('focus_local', P.vector(0, float('inf'), 0)),\n"
                                "             ('zoom', float('nan')), ('roll', float('inf')), ('yaw', float('nan')), ('pitch', float('-inf'))):\n"
                                "    try:\n"
                                "        setattr(c, n, v)\n"
                                "    except ValueError:\n"
                                "        errors += 1\n"
                                "print(errors, h.undo())\n"
                                "e = c.matrix_camera_to_global * c.matrix_global_to_camera\n"
                                "print(abs(e.determinant - 1) < 1e-4)\n");
    // The parent stands at (10, 0, 0), so global (11, 2, 3) is local (1, 2, 3). Setting `zoom` to
    // its own value records no step: the first undo takes back `roll`, the second `pos`, and the
    // third returns False. The six values that are not finite raise ValueError and leave nothing
    // to undo. The product of a matrix and its inverse has determinant 1, up to rounding.
    EXPECT_EQ(r.out, "(1, 2, 3) True\nTrue 0.0 True False\n6 False\nTrue\n") << r.err;
}

} // namespace
} // namespace pelarn::test
