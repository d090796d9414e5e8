/*
 * Checks what scripts see of the document: its item and model lists, its hooks, its file handlers,
 * and saving and loading. Most tests connect Python hooks that append to a list, make a change,
 * disconnect, and print the list, so the expected text fixes both the order and the arguments of
 * the calls. Hooks are disconnected before a script ends because the document they hang on is
 * shared by the process. Handlers that C++ still holds at the end are taken out of the document
 * before they are deleted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/static_object_registry.h"
#include "io/file_handler.h"
#include "io/pelarn_file_handler.h"
#include "materials/material_lists.h"
#include "models/group_model.h"
#include "models/root_model.h"
#include "models/model.h"
#include "python/script_test.h"

namespace pelarn::test {

namespace {

// A format that loads and/or saves nothing, to be removed by scripts.
class removable_handler : public file_handler {
public:
    // Saving is supported in both cases, so `can_load` alone decides between a format that loads
    // and saves and one that only saves.
    removable_handler(std::string type, bool can_load) : type_(std::move(type)), can_load_(can_load) {}
    std::string file_type() const override { return type_; }
    std::string file_type_for_user() const override { return type_; }
    bool load_supported() const override { return can_load_; }
    bool save_supported() const override { return true; }
    void save(const std::string&) override {}
    void load(const std::string&, bool) override {}

private:
    std::string type_;
    bool can_load_;
};

// Compares the exact text, case included, so it has to be asked for the type as the handler spells
// it, whatever spelling a script used.
bool has_handler_of_type(const std::string& type)
{
    for (file_handler* h : document::instance().file_handlers())
        if (h->file_type() == type) return true;
    return false;
}

// With the root and the item lists registered as the application registers them, so
// the native format saves the model tree.
class document_accessor_test : public script_document_test {};

TEST_F(document_accessor_test, two_document_objects_differ_but_see_one_document)
{
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.get_document(); b = P.get_document()\n"
                                "t = P.new_test_item('t')\n"
                                "print(a == b, a is b, len(b.data_list), b.is_modified)\n"
                                "a.init()\n"
                                "print(len(b.data_list), t.is_alive, b.is_modified, repr(b.filename))\n"
                                "print(type(a.models[0]).__name__, a.materials, a.texture_sources)\n");
    // Both objects are views of one document: `init` called through `a` empties the list that `b`
    // reads, kills the accessor `t`, and resets the modified flag and the file name. The root
    // model is still first in `models` although `data_list` is empty, so it is not counted among
    // the data items.
    EXPECT_EQ(r.out, "False False 1 True\n0 False False ''\nroot_model [] []\n") << r.err;
}

TEST_F(document_accessor_test, data_without_an_accessor_is_none_and_never_reaches_removal_hooks)
{
    doc().add_data(new accessorless_item);
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "P.new_test_item('a'); P.new_test_item('b')\n"
                                "removed = []\n"
                                "c = d.connect_data_removed(lambda doc, x: removed.append((doc, x.is_alive, x)))\n"
                                "print(d.data_list[0], len(d.data_list))\n"
                                "d.init()\n"
                                "print(len(removed), removed[0][0] is removed[1][0], removed[0][1], removed[1][1])\n"
                                "try:\n"
                                "    removed[0][2].name\n"
                                "except RuntimeError as e:\n"
                                "    print('dead')\n"
                                "c.disconnect()\n");
    // The list holds three items, and the one without an accessor shows as None. `init` removes
    // all three but calls the hook twice, with the same document object both times. `is_alive` is
    // read inside the hook and is already False there, so a removal hook can't read the item's
    // name.
    EXPECT_EQ(r.out, "None 3\n2 True False False\ndead\n") << r.err;
    // The item that the hook did not get is reported in the error text instead of being dropped
    // silently.
    EXPECT_NE(r.err.find("the removed object has no accessor"), std::string::npos) << r.err;
}

TEST_F(document_accessor_test, added_hooks_get_the_document_and_each_new_item)
{
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "got = []\n"
                                "c = d.connect_data_added(lambda doc, x: got.append((type(doc).__name__, x.name)))\n"
                                "m = d.connect_model_added(lambda doc, x: got.append(type(x).__name__))\n"
                                "P.new_test_item('a')\n"
                                "P.group_model.new()\n"
                                "c.disconnect(); m.disconnect()\n"
                                "P.new_test_item('b')\n"
                                "print(got)\n");
    // For the new group the data hook runs before the model hook, at a time when the name is still
    // 'no name'. Item 'b' is made after both disconnects and leaves no trace.
    EXPECT_EQ(r.out, "[('document', 'a'), ('document', 'no name'), 'group_model']\n") << r.err;
}

TEST_F(document_accessor_test, rebuilding_the_document_from_a_handler_is_refused)
{
    // The hook runs while `new_test_item` is still adding its item, and rebuilding the document
    // there would destroy that item in the middle of the addition. The hook catches each error
    // itself, since one that left it would not reach the script. The test makes no file of these
    // names, yet the message is the one of the busy document.
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "errors = []\n"
                                "def h(doc, x):\n"
                                "    for f in (doc.init, lambda: doc.load('x.pelarn'), lambda: doc.import_other_file('x.obj'),\n"
                                "              lambda: doc.remove_file_handler('obj')):\n"
                                "        try:\n"
                                "            f()\n"
                                "        except RuntimeError as e:\n"
                                "            errors.append(str(e).endswith('document busy'))\n"
                                "c = d.connect_data_added(h)\n"
                                "t = P.new_test_item('a')\n"
                                "c.disconnect()\n"
                                "print(errors, t.is_alive, len(d.data_list))\n");
    EXPECT_EQ(r.out, "[True, True, True, True] True 1\n") << r.err;
}

TEST_F(document_accessor_test, file_handlers_are_removed_by_type_only_when_they_load_and_save)
{
    doc().add_file_handler(new removable_handler("scripttest", true));
    auto* save_only = new removable_handler("savetest", false);
    doc().add_file_handler(save_only);
    // The type exists, but its handler can't load, so the script gets the same error as for a type
    // nobody registered.
    const std::string raised = raised_by("import pelarn_api as P; P.get_document().remove_file_handler('SAVETEST')");
    EXPECT_NE(raised.find("ValueError"), std::string::npos) << raised;
    EXPECT_NE(raised.find("unknown file type"), std::string::npos) << raised;
    // 'ScriptTest' finds the handler of type 'scripttest', so the lookup ignores case.
    const script_result r = run("import pelarn_api as P\nP.get_document().remove_file_handler(filename='ScriptTest')\n");
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_FALSE(has_handler_of_type("scripttest"));
    EXPECT_TRUE(has_handler_of_type("savetest"));
    // The script left this handler registered. It must leave the document before the delete, or
    // the document would keep a pointer to freed memory.
    doc().remove_file_handler(save_only);
    delete save_only;
}

TEST_F(document_accessor_test, a_saved_scene_loads_back_with_its_models_and_events)
{
    auto* native = new pelarn_file_handler;
    doc().add_file_handler(native);
    const std::string path = ::testing::TempDir() + "document_accessor_test.pelarn";
    // The second saved hook fails on purpose, to show that neither the save nor the load after it
    // is stopped. 'inner' is moved under 'outer' and hidden, so the file has to carry both the
    // tree and a flag that differs between parent and child.
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "seen = []\n"
                                "hooks = [d.connect_saved(lambda doc: seen.append('saved')),\n"
                                "         d.connect_saved(lambda doc: 1 / 0),\n"
                                "         d.connect_initializing(lambda doc: seen.append('initializing')),\n"
                                "         d.connect_loaded(lambda doc: seen.append('loaded'))]\n"
                                "g = P.group_model.new(); g.name = 'outer'\n"
                                "h = P.group_model.new(); h.name = 'inner'; h.move(g, 0)\n"
                                "h.visible = False\n"
                                "d.save('" + path + "')\n"
                                "print(d.is_modified, d.io_progress)\n"
                                "d.load('" + path + "')\n"
                                "print(seen, [m.name for m in d.models][1:], d.models[2].visible, d.models[1].visible)\n"
                                "print(d.filename == '" + path + "', g.is_alive)\n"
                                "for c in hooks: c.disconnect()\n");
    // Loading empties the document first, hence 'initializing' before 'loaded'. The slice skips
    // the root at index 0, so index 1 is 'outer', visible, and index 2 is 'inner', hidden. The
    // loaded models are new objects: `g` stays dead although a model named 'outer' exists again.
    EXPECT_EQ(r.out, "False 100\n['saved', 'initializing', 'loaded'] ['outer', 'inner'] False True\nTrue False\n")
        << r.err;
    EXPECT_NE(r.err.find("ZeroDivisionError"), std::string::npos) << "the failing saved hook is printed";
    doc().remove_file_handler(native);
    delete native;
    std::remove(path.c_str());
}

TEST_F(document_accessor_test, a_model_taken_out_of_its_parent_reaches_removal_hooks_flagged)
{
    const script_result r = run("import pelarn_api as P\n"
                                "d = P.get_document()\n"
                                "a = P.group_model.new(); b = P.group_model.new()\n"
                                "got = []\n"
                                "c = d.connect_model_removed(lambda doc, m: got.append((type(m).__name__, m.is_alive)))\n"
                                "b.move(a, 0)\n"
                                "c.disconnect()\n"
                                "print(got, b.is_alive, b.parent == a)\n");
    // Moving `b` takes it out of the root before it goes under `a`, which calls the removal hook
    // once. The hook's accessor is marked dead, while the script's own `b` stays alive, because
    // the mark belongs to one accessor and not to the model.
    EXPECT_EQ(r.out, "[('group_model', False)] True True\n") << r.err;
}

} // namespace
} // namespace pelarn::test
