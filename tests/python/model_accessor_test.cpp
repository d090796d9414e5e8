/*
 * Checks how scripts see the model tree through P.model and group_model: navigation, selection,
 * matrices, flags, copying and deletion. Python objects here are proxies of models in the
 * document, so a proxy can outlive its model and then raises RuntimeError. The tests share one
 * pattern: a script changes the tree, steps back through the history, and prints what is left.
 * What a step back restores, and what it leaves alone, is a large part of what they check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "models/model.h"
#include "models/root_model.h"
#include "python/script_test.h"

namespace pelarn::test {
namespace {

// Adds nothing to script_test; the tests rely on starting with a document that holds only the
// root.
class model_accessor_test : public script_test {};

TEST_F(model_accessor_test, the_root_and_an_empty_selection)
{
    // With nothing selected, main_selection falls back to the root while first_selection is None
    // and selections is empty, so code that needs a model can use the first without a check. The
    // count of 1 is the root itself.
    const script_result r = run("import pelarn_api as P\n"
                                "M = P.model\n"
                                "r = M.root\n"
                                "print(type(r).__name__, r.parent, r.prev_sibling, r.next_sibling, M.count)\n"
                                "print(type(M.main_selection).__name__, M.first_selection, M.selections)\n"
                                "print(isinstance(r, P.document_data), isinstance(r, M))\n");
    EXPECT_EQ(r.out, "root_model None None None 1\nroot_model None []\nTrue True\n") << r.err;
}

TEST_F(model_accessor_test, new_groups_go_first_and_one_undo_removes_the_last)
{
    // Making a group and naming it are two steps, so the two undos take back b's name and then b,
    // and leave a with its name. The count of 3 includes the root. child_index_of gives -1 for a
    // model that is not a child, as with a under its sibling b.
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.group_model.new(); a.name = 'a'\n"
                                "b = P.group_model.new(); b.name = 'b'\n"
                                "print([m.name for m in P.model.root.children], P.model.count)\n"
                                "print(P.model.root.child_index_of(a), b.child_index_of(a), a.prev_sibling == b)\n"
                                "h = P.get_history()\n"
                                "h.undo(); h.undo()\n"
                                "print(b.is_alive, a.is_alive, P.model.count, a.name)\n");
    EXPECT_EQ(r.out, "['b', 'a'] 3\n1 -1 True\nFalse True 2 a\n") << r.err;
}

TEST_F(model_accessor_test, tree_navigation_and_lists)
{
    // New groups go first, so the children are c, b, a until c moves under a; the walk in depth
    // order is then root, b, a, c. The slice [1:] drops the root, whose name is not part of the
    // test. ancestors starts with the nearest one, which is why its first item for c is a.
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.group_model.new(); a.name = 'a'\n"
                                "b = P.group_model.new(); b.name = 'b'\n"
                                "c = P.group_model.new(); c.name = 'c'\n"
                                "c.move(a, 0)\n"
                                "names = lambda l: [m.name for m in l]\n"
                                "print(names(P.model.all)[1:], a.ancestors == [P.model.root], names(c.ancestors[:1]))\n"
                                "print(c.is_descendant_of(a), a.is_ancestor_of(c), a.is_descendant_of(c))\n"
                                "print(b.next.name, a.next.name, c.next, c.prev.name, a.next_except_descendants)\n"
                                "print(P.model.root.next_descendant(a).name, a.first_child.name, a.last_child.name,\n"
                                "      a.child_count, a.children == a.children, a.children is a.children)\n"
                                "a.select = True; c.select = True\n"
                                "print(names(P.model.selections), names(P.model.selections_except_descendants),\n"
                                "      names(P.model.selections_with_descendants), c.ancestor_select, b.ancestor_select)\n"
                                "print(P.model.main_selection.name, P.model.first_selection.name, a.next_selection.name)\n");
    // b.next is its sibling a and a.next is its child c, but a has nothing after it once its
    // descendants are skipped. The children lists are equal yet not the same object, as each
    // access builds a new one. c is selected and also lies under the selected a: it drops out of
    // the list without descendants and appears just once in the list with them.
    EXPECT_EQ(r.out, "['b', 'a', 'c'] True ['a']\nTrue True False\n"
                     "a c None a None\nc c c 1 True False\n"
                     "['a', 'c'] ['a'] ['a', 'c'] True False\na a c\n")
        << r.err;
}

TEST_F(model_accessor_test, deleted_models_raise_while_class_members_go_on)
{
    // Deleting a takes its child c along, so c's proxy raises as well, and so does a live model
    // that is handed the dead c as an argument. Class members such as P.model.count need no live
    // proxy and go on working.
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.group_model.new()\n"
                                "c = P.group_model.new(); c.move(a, 0)\n"
                                "before = P.model.count\n"
                                "a.delete()\n"
                                "for f in (lambda: a.name, lambda: a.parent, lambda: c.children, lambda: P.model.root.child_index_of(c)):\n"
                                "    try:\n"
                                "        f(); print('no error')\n"
                                "    except RuntimeError as e:\n"
                                "        print(str(e).endswith('the real object of the proxy has been deleted!'))\n"
                                "print(before - P.model.count)\n"
                                "P.get_history().undo()\n"
                                "print(a.is_alive, P.model.count == before)\n");
    // The 2 is a and c, gone together. The undo brings the count back, but the old proxy of a
    // stays dead: a script has to fetch a restored model from the tree again.
    EXPECT_EQ(r.out, "True\nTrue\nTrue\nTrue\n2\nFalse True\n") << r.err;
}

TEST_F(model_accessor_test, matrices_are_undoable_and_irregular_ones_change_nothing)
{
    // A scale of 0 cannot be inverted, and the other three matrices hold a value that is not
    // finite. The test uses e is True because the string 'set', added when a bad matrix is
    // accepted, would also count as true in all().
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.group_model.new()\n"
                                "def moved(x, y, z):\n"
                                "    m = P.matrix(); m.translate(P.vector(x, y, z)); return m\n"
                                "def scaled(r):\n"
                                "    m = P.matrix(); m.scale(P.vector(1, 0, 0), r); return m\n"
                                "m = moved(1, 2, 3)\n"
                                "a.transform_matrix = m\n"
                                "print(a.transform_matrix == m, a.globalization_matrix == m)\n"
                                "errors = []\n"
                                "for bad in (scaled(0.0), moved(float('nan'), 0, 0), moved(float('inf'), 0, 0),\n"
                                "            scaled(float('nan'))):\n"
                                "    for prop in ('transform_matrix', 'globalization_matrix', 'localization_matrix'):\n"
                                "        try:\n"
                                "            setattr(a, prop, bad); errors.append('set')\n"
                                "        except ValueError as e:\n"
                                "            errors.append(str(e).endswith('not a regular matrix'))\n"
                                "print(all(e is True for e in errors), len(errors), a.transform_matrix == m)\n"
                                "P.get_history().undo()\n"
                                "print(a.transform_matrix == P.matrix.identity)\n");
    // Four bad matrices for three properties make the 12. A single undo then reaches the identity,
    // which shows that the refused values left no steps of their own in the history. The global
    // matrix equals the local one here because a lies directly under the root.
    EXPECT_EQ(r.out, "True True\nTrue 12 True\nTrue\n") << r.err;
}

TEST_F(model_accessor_test, flags_copy_and_errors_of_tree_operations)
{
    // Python evaluates the arguments of print from left to right, so the undo runs between the two
    // reads of expand. expand stays True because it records no step; the undo goes to the step
    // before it, the naming of a. The copy therefore has a default name and not 'a'. The four
    // calls at the end must fail: the root cannot be copied or deleted, index 5 is beyond b's
    // children, and a cannot go into itself.
    const script_result r = run("import pelarn_api as P\n"
                                "a = P.group_model.new(); a.name = 'a'\n"
                                "h = P.get_history()\n"
                                "a.visible = False\n"
                                "print(a.visible, a.ancestor_visible)\n"
                                "h.undo()\n"
                                "print(a.visible)\n"
                                "a.expand = True\n"
                                "print(a.expand, h.undo(), a.expand)\n"
                                "b = a.copy()\n"
                                "print(type(b).__name__, b.name, a.next_sibling == b)\n"
                                "for f in (P.model.root.copy, P.model.root.delete, lambda: a.move(b, 5), lambda: a.move(a, 0)):\n"
                                "    try:\n"
                                "        f(); print('no error')\n"
                                "    except (ValueError, RuntimeError) as e:\n"
                                "        print(type(e).__name__)\n");
    // Only the text before the first "model", the one inside group_model, is compared, so the
    // default name of the copy is left open.
    EXPECT_EQ(r.out.substr(0, r.out.find("model")), "False False\nTrue\nTrue True True\ngroup_") << r.err;
    // Four lines come from the prints and four from the refused calls. An exception of another
    // type would end the script early and leave fewer.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 8) << r.out << r.err;
    // A call that wrongly succeeds prints a line too, so the count of lines alone would not notice
    // it.
    EXPECT_EQ(r.out.find("no error"), std::string::npos) << r.out;
}

} // namespace
} // namespace pelarn::test
