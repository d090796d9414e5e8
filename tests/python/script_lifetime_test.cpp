// Lifetimes across the boundary: items deleted from inside their own handlers,
// undo and redo while scripts hold accessors, and the end of the process with
// script hooks still connected. Meant to be run under AddressSanitizer as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/command_manager.h"
#include "python/python_interpreter.h"
#include "python/script_reference.h"
#include "python/script_test.h"
#include "support/test_helpers.h"

namespace pelarn::test {
namespace {

class script_lifetime_test : public script_test {};

TEST_F(script_lifetime_test, items_removed_from_inside_their_own_handlers)
{
    const script_result r = run("import pelarn_api as P\n"
                                "h = P.get_history()\n"
                                "items = [P.new_test_item('i%d' % n) for n in range(4)]\n"
                                "seen = []\n"
                                "armed = [True]\n"
                                "def remove_self(s, n):\n"
                                "    if s.is_alive and armed[0]:\n"
                                "        P.remove_test_item(s)\n"
                                "    try:\n"
                                "        h.clear()\n"
                                "    except RuntimeError as e:\n"
                                "        seen.append('busy')\n"
                                "for it in items:\n"
                                "    it.connect_property_changed(remove_self)\n"
                                "    it.connect_property_changed(lambda s, n: seen.append(s.is_alive))\n"
                                "    it.connect_property_changed(lambda s, n: seen.append(n))\n"
                                "for it in items:\n"
                                "    it.name = 'gone'\n"
                                "print(seen.count('busy'), [it.is_alive for it in items])\n"
                                "armed[0] = False\n"
                                "for k in range(6):\n"
                                "    h.undo()\n"
                                "print([it.is_alive for it in items])\n"
                                "for k in range(6):\n"
                                "    h.redo()\n"
                                "for k in range(3):\n"
                                "    h.undo()\n"
                                "h.clear()\n"
                                "armed[0] = True\n"
                                "fresh = P.new_test_item('fresh')\n"
                                "fresh.connect_property_changed(remove_self)\n"
                                "fresh.value = 1\n"
                                "h.clear()\n"
                                "print(fresh.is_alive, [it.is_alive for it in items])\n");
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "4 [False, False, False, False]\n[False, False, False, False]\nFalse [False, False, False, False]\n")
        << r.err;
}

TEST_F(script_lifetime_test, items_freed_with_handlers_release_them)
{
    // The interpreter's own references (made when it starts and first imports the
    // module) are there whether or not another test ran first in this process.
    run("import pelarn_api as P\n");
    const int before = py::script_reference::count();
    run("import pelarn_api as P\n"
        "a = P.new_test_item('a')\n"
        "a.connect_property_changed(lambda s, n: None)\n"
        "P.remove_test_item(a)\n"
        "P.get_history().clear()\n");
    EXPECT_EQ(py::script_reference::count(), before);
}

// The child process ends with handlers on document items, on the history, with a
// script command and extension namespaces: the interpreter must release them all
// before Python goes, whichever way the process ends. When the interpreter shuts
// down first, the handlers are released while Python still runs: a handler's __del__
// leaves a mark.
void end_with_hooks_connected(bool shut_down_first, const std::string& mark)
{
    python_interpreter::instance().run("import pelarn_api as P\n"
                                       "class handler:\n"
                                       "    def __call__(self, *args):\n"
                                       "        pass\n"
                                       "    def __del__(self):\n"
                                       "        open('" + mark + "', 'w').write('released')\n"
                                       "keep = [P.new_test_item('kept%d' % n) for n in range(3)]\n"
                                       "for it in keep:\n"
                                       "    it.connect_property_changed(lambda s, n: print(n))\n"
                                       "keep[0].connect_property_changed(handler())\n"
                                       "P.get_history().connect_undoen(lambda h: None)\n"
                                       "P.get_command_manager().add('script_test_exit', 'x', 'y', lambda: None)\n"
                                       "P.remove_test_item(keep[0])\n",
                                       "");
    // As the application's shutdown does: the document's items go first (the
    // document leaves its items to whoever ends the process); the removed one stays
    // with its undo record, hooked, until the history goes.
    document::instance().clear_data();
    if (shut_down_first) {
        python_interpreter::instance().shut_down();
        std::exit(read_file(mark) == "released" ? 0 : 2);
    }
    std::exit(0);
}

TEST_F(script_lifetime_test, the_process_ends_cleanly_with_hooks_connected)
{
    const std::string folder = make_temp_dir("pelarn_exit_");
    EXPECT_EXIT(end_with_hooks_connected(false, folder + "/mark1"), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(end_with_hooks_connected(true, folder + "/mark2"), ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace pelarn::test
