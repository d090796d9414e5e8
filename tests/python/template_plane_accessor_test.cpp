/*
 * Checks, by running Python scripts and comparing their output, how a template plane loads and
 * drops its image and how it behaves when it is removed. The plane sits in the model tree, yet its
 * Python class is not a P.model. The scripts take a plane through creation, load, failed load,
 * unload and undo, and read ok and filename along the way.
 */
#include <gtest/gtest.h>

#include <string>

#include "python/script_test.h"

namespace pelarn::test {
namespace {

class template_plane_accessor_test : public script_test {};

// Pasted into the scripts between single quotes and compared as text with t.filename, so the data
// folder has to be an absolute path without quotes or backslashes.
const std::string image_path = std::string(PELARN_TEST_DATA_DIR) + "/materials/rgb_4x2.png";

TEST_F(template_plane_accessor_test, new_plane_has_no_image_and_no_model_members)
{
    // unload on a plane without an image is harmless and records no step of its own: the single
    // undo that follows must take back the creation, or t.ok would not raise.
    const script_result r = run("import pelarn_api as P\n"
                                "t = P.template_plane.new()\n"
                                "print(t.ok, repr(t.filename), hasattr(t, 'name'), isinstance(t, P.model))\n"
                                "t.unload()\n"
                                "print(t.ok, type(P.model.root.first_child).__name__)\n"
                                "P.get_history().undo()\n"
                                "try:\n"
                                "    t.ok\n"
                                "except RuntimeError as e:\n"
                                "    print(str(e).split(': ')[-1])\n");
    EXPECT_EQ(r.out, "False '' False False\nFalse template_plane\nthe real object of the proxy has been deleted!\n")
        << r.err;
}

TEST_F(template_plane_accessor_test, load_stores_the_absolute_path_and_a_failure_keeps_the_picture)
{
    // The script changes the working directory so that a bare file name can be loaded, and
    // restores it in finally, because the directory belongs to the whole process and would leak
    // into later tests. The step count stays at 1, the creation of the plane, so loading is not
    // undoable by itself. The message for the missing file must hold its full path and the
    // system's reason.
    const script_result r = run("import os, pelarn_api as P\n"
                                "t = P.template_plane.new()\n"
                                "home = os.getcwd()\n"
                                "os.chdir(os.path.dirname('" + image_path + "'))\n"
                                "try:\n"
                                "    t.load('rgb_4x2.png')\n"
                                "    print(t.ok, t.filename == '" + image_path + "', P.undo_steps())\n"
                                "    try:\n"
                                "        t.load('missing.png')\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).endswith(\"failed to open the template image '\" + os.getcwd() + \"/missing.png': No such file or directory\"))\n"
                                "finally:\n"
                                "    os.chdir(home)\n"
                                "print(t.ok, repr(t.filename))\n"
                                "t.load(filename='" + image_path + "')\n"
                                "t.unload()\n"
                                "print(t.ok, repr(t.filename))\n");
    // A file that cannot be read leaves the picture that was there.
    EXPECT_EQ(r.out, "True True 1\nTrue\nTrue '" + image_path + "'\nFalse ''\n") << r.err;
}

TEST_F(template_plane_accessor_test, removed_planes_reach_the_removal_hooks_flagged)
{
    // dead returns True when reading m.ok raises, which shows that the plane is already marked as
    // deleted when the model hook gets it. Its type can still be asked for at that point. Undoing
    // the creation is the removal that fires both hooks.
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "got = []\n"
                                "def dead(m):\n"
                                "    try:\n"
                                "        m.ok\n"
                                "    except RuntimeError:\n"
                                "        return True\n"
                                "hooks = [d.connect_model_removed(lambda doc, m: got.append((type(m).__name__, dead(m)))),\n"
                                "         d.connect_data_removed(lambda doc, m: got.append(type(m).__name__))]\n"
                                "t = P.template_plane.new()\n"
                                "P.get_history().undo()\n"
                                "for h in hooks: h.disconnect()\n"
                                "print(got)\n");
    // The order matters as well: the model hook runs before the data hook.
    EXPECT_EQ(r.out, "[('template_plane', True), 'template_plane']\n") << r.err;
    // Elsewhere stderr is just shown on failure; here it must be empty, so an error reported on
    // the side fails the test even if the printed list is right.
    EXPECT_EQ(r.err, "");
}

} // namespace
} // namespace pelarn::test
