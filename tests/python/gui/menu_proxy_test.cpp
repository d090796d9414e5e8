// Script menus: the named menus of the main window, what the append methods make,
// how picks reach the handlers, accessors that outlive their menus, and items that
// stay when their script runs again.
#include <filesystem>
#include <fstream>

#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "python/gui/py_menu.h"
#include "python/gui/script_main_window.h"
#include "python/python_interpreter.h"
#include "support/test_helpers.h"

namespace pelarn::test {

// Drives the script menus through a live main window and checks them from both sides: what Python
// reads back, and what the window's own wxMenu holds. Snippets go in through `run`, `value` and
// `raised_by`, and the objects a later snippet needs stay in the Python dict `kept`. A pick takes
// an id read off the wxMenu and hands it to `main_->pick`, so the way from id to handler is
// covered too. Ids come from one counter behind a static function, so the tests compare ids with
// each other or read them back rather than expect fixed ones.
class menu_proxy_test : public main_window_script_test {
protected:
    // Position 5 is the sixth menu, the place 'extension' has in the list of names below. The menu
    // is looked up through `main_` on each call, so it follows a test that puts another window
    // there; it needs an open window, as the pointers on the way are not checked.
    wxMenu& extension() const { return *main_->GetMenuBar()->GetMenu(5); }
    // Counts the top level alone: a separator or a sub menu is one item, and what is inside a sub
    // menu adds nothing.
    std::size_t extension_items() const { return extension().GetMenuItemCount(); }
    // Positions start at 0 and the item must exist, since the result of the lookup is dereferenced
    // at once. That is why tests assert the item count before reading several ids.
    int id_of(std::size_t position) const { return extension().FindItemByPosition(position)->GetId(); }
};

TEST_F(menu_proxy_test, named_menus_are_found_by_their_exact_name)
{
    // A name that found nothing would show as 'NoneType' at its own place in the list.
    EXPECT_EQ(value("[type(get_menu(n)).__name__ for n in ('file', 'edit', 'view', 'mesh', 'skeleton', 'extension')]"),
              "['menu', 'menu', 'menu', 'menu', 'menu', 'menu']");
    EXPECT_EQ(value("(get_menu('help'), get_menu('File'), get_menu(name='extension') is not None)"), "(None, None, True)");
    // A menu's name is a name: bytes or the str with surrogate escapes find nothing
    // here, and a str no name can hold is refused as names refuse it. A name is whole:
    // one that goes on after a NUL is another name.
    EXPECT_EQ(value("(get_menu(b'extension') is not None, get_menu(bytearray(b'extension')) is not None,"
                    " get_menu(b'ext\\xe9'), get_menu('ext\\udce9'), get_menu('extension\\0'),"
                    " get_menu(b'extension\\0junk'))"),
              "(True, True, None, None, None, None)");
    // `rfind(prefix, 0) == 0` means "starts with": the search may match at position 0 and nowhere
    // else. U+D800 lies outside the range U+DC80 to U+DCFF that surrogate escapes use, so it
    // stands for no byte.
    EXPECT_EQ(raised_by("get_menu('\\ud800')").rfind("ValueError: ", 0), 0u) << raised_by("get_menu('\\ud800')");
    close_main();
    EXPECT_EQ(value("get_menu('extension')"), "None");
}

TEST_F(menu_proxy_test, appends_make_items_of_each_kind)
{
    // The sub menu's item has the kind `normal`, like a plain one; `is_sub_menu` and `sub_menu`
    // are what tell the two apart.
    const gui_script_result r = run(
        "m = get_menu('extension')\n"
        "items = [m.append('&Plain'), m.append_check(label='Check'), m.append_radio('Radio'), m.append_separator(),"
        " m.append_sub_menu('Sub')]\n"
        "for i in items:\n"
        "    print(i.label, i.kind == getattr(menu_item_kind, ('normal', 'check', 'radio', 'separator', 'normal')"
        "[items.index(i)]), i.is_checkable, i.is_separator, i.is_sub_menu, i.sub_menu is None, end='; ')\n"
        "print(int(menu_item_kind.separator), type(items[4].sub_menu).__name__, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // The separator's label is empty, so its part starts with the space `print` puts after the
    // first value: "; " and then " True". The closing -1 is the separator kind as a number.
    EXPECT_EQ(r.out,
              "&Plain True False False False True; Check True True False False True; Radio True True False False True; "
              " True False True False True; Sub True False False True False; -1 menu");
    ASSERT_EQ(extension_items(), 5u);
    // Counted ids, one after another; the separator takes the toolkit's id but its
    // place in the count.
    EXPECT_EQ(id_of(1), id_of(0) + 1);
    EXPECT_EQ(id_of(2), id_of(1) + 1);
    EXPECT_EQ(id_of(3), wxID_SEPARATOR);
    // Were 'Plain' 10000, 'Check' would be 10001 and 'Radio' 10002; the separator uses up 10003
    // without showing it, and 'Sub' gets 10004, which is 10002 + 2.
    EXPECT_EQ(id_of(4), id_of(2) + 2);
}

TEST_F(menu_proxy_test, empty_labels_raise_before_the_toolkit_sees_them)
{
    // This item serves two checks: it is the target of the refused relabelling, and it makes the
    // expected count 1, so an item appended in spite of the error would show.
    ASSERT_FALSE(run("kept['item'] = get_menu('extension').append('Kept')").raised);
    const char* refused[] = {
        "get_menu('extension').append('')",
        "get_menu('extension').append_check('')",
        "get_menu('extension').append_radio(label='')",
        "get_menu('extension').append_sub_menu('')",
        "kept['item'].label = ''",
    };
    for (const char* statement : refused)
        EXPECT_EQ(without_source(raised_by(statement)), "ValueError: a menu item needs a label") << statement;
    EXPECT_EQ(extension_items(), 1u);
    EXPECT_EQ(value("kept['item'].label"), "Kept");
}

TEST_F(menu_proxy_test, item_ids_run_through_the_script_range_and_wrap)
{
    // The counter may stand anywhere when the test starts, so the walk goes from whatever id comes
    // first until that id returns. The last call hands out `first` again, which leaves the counter
    // where the first call left it.
    const int first = py_menu::advance_item_id();
    int lowest = first;
    int highest = first;
    int steps = 0;
    for (int id = py_menu::advance_item_id(); id != first; id = py_menu::advance_item_id()) {
        lowest = std::min(lowest, id);
        highest = std::max(highest, id);
        ++steps;
        // Ends the loop if the ids never come back to `first`; a full turn takes 10000 steps, well
        // below this bound.
        ASSERT_LT(steps, 20000);
    }
    EXPECT_EQ(lowest, 10000);
    EXPECT_EQ(highest, 20000);
    // `steps` leaves out `first` itself, hence the + 1. Both ends of the range are handed out:
    // 20000 - 10000 + 1 = 10001 ids.
    EXPECT_EQ(steps + 1, 10001);
}

TEST_F(menu_proxy_test, radio_items_form_groups_and_checks_follow_their_kind)
{
    // Neighbouring radio items share a group and the plain item `n` ends it, so `c` starts a group
    // of its own. Setting `checked` on the plain item raises nothing and has no effect.
    const gui_script_result r = run("m = get_menu('extension')\n"
                                    "a, b = m.append_radio('a'), m.append_radio('b')\n"
                                    "n = m.append('n')\n"
                                    "c = m.append_radio('c')\n"
                                    "k = m.append_check('k')\n"
                                    "print(a.checked, b.checked, c.checked, end=' ')\n"
                                    "a.checked = False\n"
                                    "n.checked = True\n"
                                    "b.checked = True\n"
                                    "k.checked = True\n"
                                    "print(a.checked, b.checked, c.checked, n.checked, k.checked, end=' ')\n"
                                    "n.enabled = False\n"
                                    "n.label = 'renamed'\n"
                                    "print(n.enabled, n.label, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // First `a` and `c` are checked, each as the first of its group. Then `b` takes the mark from
    // `a` while `c` keeps its own, `n` still reads False and `k` reads True; the last two values
    // are the enabled state and label of `n`.
    EXPECT_EQ(r.out, "True False True False True True False True False renamed");
}

TEST_F(menu_proxy_test, a_pick_runs_every_handler_of_an_enabled_item)
{
    // `fails` is connected before the recording handler, so 'Run' in the list shows that an
    // exception in one handler does not keep the next from running. The connection is kept because
    // it is disconnected further down.
    ASSERT_FALSE(run("kept['picks'] = []\n"
                     "def fails(item):\n"
                     "    raise ValueError('first handler')\n"
                     "i = get_menu('extension').append('Run')\n"
                     "i.connect(fails)\n"
                     "c = i.connect(handler=lambda item: kept['picks'].append(item.label))\n"
                     "kept['i'] = i\n"
                     "kept['c'] = c\n"
                     "s = get_menu('extension').append_sub_menu('More').sub_menu.append('Deep')\n"
                     "s.connect(lambda item: kept['picks'].append(item.label))\n").raised);
    const int id = id_of(0);
    main_->pick(id);
    // Position 1 is 'More' and position 0 inside it is 'Deep': a pick by id has to reach items in
    // sub menus as well.
    main_->pick(extension().FindItemByPosition(1)->GetSubMenu()->FindItemByPosition(0)->GetId());
    EXPECT_EQ(value("(kept['picks'], isinstance(kept['c'], __import__('pelarn_api').event_connection))"),
              "(['Run', 'Deep'], True)");
    ASSERT_FALSE(run("kept['i'].enabled = False").raised);
    main_->pick(id);
    ASSERT_FALSE(run("kept['i'].enabled = True\n"
                     "kept['c'].disconnect()\n").raised);
    main_->pick(id);
    // One check covers two picks that must add nothing: the one made while the item was disabled,
    // and the one after the recording handler was disconnected from the enabled item.
    EXPECT_EQ(value("kept['picks']"), "['Run', 'Deep']");
}

TEST_F(menu_proxy_test, accessors_refuse_use_once_the_main_window_is_gone)
{
    // Three accessors are taken while the window lives: a menu of the menu bar, an item, and a sub
    // menu reached through its item.
    ASSERT_FALSE(run("kept['m'] = get_menu('extension')\n"
                     "kept['i'] = kept['m'].append('x')\n"
                     "kept['sub'] = kept['m'].append_sub_menu('s').sub_menu\n").raised);
    close_main();
    EXPECT_EQ(without_source(raised_by("kept['m'].append('y')")), "RuntimeError: the menu has been deleted!");
    EXPECT_EQ(without_source(raised_by("kept['sub'].append('y')")), "RuntimeError: the menu has been deleted!");
    // Reading, writing and connecting are all tried, as each must find the item gone before it
    // touches the toolkit's object.
    for (const char* statement : {"kept['i'].label", "kept['i'].checked = True", "kept['i'].connect(print)",
                                  "kept['i'].sub_menu", "kept['i'].enabled"})
        EXPECT_EQ(without_source(raised_by(statement)), "RuntimeError: the menu item has been deleted!") << statement;
}

// A main window made again while the old one is still going names its menus as the
// old one did: the old menus going must leave the new ones found by their names.
TEST_F(menu_proxy_test, an_older_menu_going_leaves_the_newer_one_of_its_name_found)
{
    // Made before the old window closes, so for a while two sets of menus carry the same names.
    // `close_main` still acts on the old window here, because `main_` changes after it.
    auto* newer = new script_main_window();
    close_main();
    main_ = newer;
    main_->Show();
    pump_events();
    EXPECT_EQ(value("get_menu('extension') is not None"), "True");
    ASSERT_FALSE(run("get_menu('extension').append('Found')").raised);
    // Counted on the new window's own wxMenu, which shows that the name led to that menu and not
    // merely to some menu.
    EXPECT_EQ(extension_items(), 1u);
}

TEST_F(menu_proxy_test, running_a_panel_script_again_appends_its_items_again)
{
    // `setdefault` lets the first run create the lists and the second add to them, so the same
    // text can run twice.
    const std::string script = "i = get_menu('extension').append('Again')\n"
                               "i.connect(lambda item: kept.setdefault('picks', []).append(item.label))\n"
                               "kept.setdefault('items', []).append(i)\n";
    ASSERT_FALSE(run(script).raised);
    ASSERT_FALSE(run("get_menu('extension').append('Other')").raised);
    ASSERT_FALSE(run(script).raised);
    ASSERT_EQ(extension_items(), 3u);
    EXPECT_EQ(value("[i.label for i in kept['items']]"), "['Again', 'Again']");
    // The order is 'Again', 'Other', 'Again', so positions 0 and 2 are the two runs' items. Two
    // picks give two entries: each reaches the handler of its own item and not the other's.
    main_->pick(id_of(0));
    main_->pick(id_of(2));
    EXPECT_EQ(value("kept['picks']"), "['Again', 'Again']");
}

// Items live until their menu goes: a reload runs the script again, which appends its
// items a second time, and what the first run made keeps working.
TEST_F(menu_proxy_test, reloading_an_extension_script_keeps_the_first_runs_items_and_appends_them_again)
{
    const std::string folder = make_temp_dir("pelarn-menu-extension");
    const std::string path = folder + "/menu_extension.py";
    // What the runs made goes into the test's own `kept`, not onto a module that
    // outlives the test.
    std::ofstream(path) << "import pelarn_gui_api as g\n"
                           "kept = __import__('__main__').kept\n"
                           "m = g.get_menu('extension')\n"
                           "sub = m.append_sub_menu('Tools').sub_menu\n"
                           "tool = sub.append('Tool')\n"
                           "def picked(item):\n"
                           "    kept['picks'] = kept.get('picks', 0) + 1\n"
                           "add = m.append('Add')\n"
                           "add.connect(picked)\n"
                           "kept.setdefault('runs', []).append((sub, tool, add))\n";
    py::python_interpreter& interpreter = py::python_interpreter::instance();
    interpreter.run_extension_script(path);
    ASSERT_EQ(extension_items(), 2u);
    // Read before the second run, to pick the first run's 'Add' after the reload. It is at
    // position 1, behind 'Tools'; the 'Tool' inside the sub menu does not count.
    const int first_add = id_of(1);
    interpreter.run_extension_script(path);
    pump_events();
    // This expression also changes the menus: it appends 'More' to both runs' sub menus, which is
    // why the first one holds two items below, 'Tool' and 'More'.
    EXPECT_EQ(value("[(s.append('More').label, t.label, a.label) for s, t, a in kept['runs']]"),
              "[('More', 'Tool', 'Add'), ('More', 'Tool', 'Add')]");
    ASSERT_EQ(extension_items(), 4u);
    EXPECT_EQ(extension().FindItemByPosition(0)->GetSubMenu()->GetMenuItemCount(), 2u);
    main_->pick(first_add);
    // After 'Tools', 'Add', 'Tools', 'Add', position 3 is the second run's item. Both handlers add
    // to the same counter, so one pick of each makes 2.
    main_->pick(id_of(3));
    EXPECT_EQ(value("kept['picks']"), "2");
    std::filesystem::remove_all(folder);
}

TEST_F(menu_proxy_test, a_handler_may_rerun_the_script_that_made_its_item)
{
    const std::string folder = make_temp_dir("pelarn-menu-rerun");
    const std::string path = folder + "/rerun.py";
    // The handler looks up `kept['rerun']` when it runs, so the test can replace the callable
    // after the script was loaded. A second handler on the same item shows whether the pick goes
    // on after the rerun.
    std::ofstream(path) << "import pelarn_gui_api as g\n"
                           "from pelarn_gui_api import *\n"
                           "def reload(item):\n"
                           "    g._reloads = getattr(g, '_reloads', 0) + 1\n"
                           "    __import__('__main__').kept['rerun']()\n"
                           "i = get_menu('extension').append('Reload')\n"
                           "i.connect(reload)\n"
                           "i.connect(lambda item: setattr(g, '_after', 'called'))\n";
    ASSERT_FALSE(run("import pelarn_gui_api\n"
                     "pelarn_gui_api._reloads = 0\n"
                     "pelarn_gui_api._after = None\n"
                     "kept['rerun'] = lambda: None\n").raised);
    py::python_interpreter& interpreter = py::python_interpreter::instance();
    interpreter.run_extension_script(path);
    {
        // Python objects are touched directly from C++ here, which needs the interpreter lock. The
        // block ends before the pick, so the lock is given back by then.
        pybind11::gil_scoped_acquire gil;
        pybind11::module_::import("__main__").attr("kept")["rerun"] =
            pybind11::cpp_function([&interpreter, path] { interpreter.run_extension_script(path); });
    }
    main_->pick(id_of(0));
    pump_events();
    // The item whose pick reloaded the script stays, beside the one the reload appended.
    EXPECT_EQ(extension_items(), 2u);
    // One reload: the item appended during the pick does not get that same pick. 'called' shows
    // that the second handler still ran once the script had been run again from inside the first.
    EXPECT_EQ(value("(__import__('pelarn_gui_api')._reloads, __import__('pelarn_gui_api')._after)"), "(1, 'called')");
    std::filesystem::remove_all(folder);
}

} // namespace pelarn::test
