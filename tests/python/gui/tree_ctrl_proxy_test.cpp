// The tree control as scripts see it: building and walking items, the live-item
// check that keeps ids of removed items away from the toolkit, selection in both
// modes, and the expand, collapse and selection handlers.
#include <wx/treectrl.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "python/gui/tree_ctrl_proxy.h"

namespace pelarn::test {

// Drives a tree control through short Python snippets and compares the text they print, or the
// error they raise, with an expected string. Most tests first call make_tree, which leaves the
// tree and its item ids in the script dictionary `kept`; later snippets reach the same items by
// key, even after those items are gone from the tree. State therefore carries over between the
// snippets of one test, and their order matters: a removal decides what the next count or id check
// sees.
class tree_ctrl_proxy_test : public gui_script_test {
protected:
    // kept['t'] (multiple as given) with root R and its children C and D; C has child E.
    void make_tree(bool multiple = false)
    {
        // Passing D by keyword ties the test to the parameter names `parent` and `text` as well as
        // to their order. The update replaces the keys of an earlier tree, so a test may call this
        // again and work on the new one, with an empty event list.
        const gui_script_result r = run(std::string("t = tree_ctrl.new(host, multiple=") +
                                        (multiple ? "True" : "False") +
                                        ")\n"
                                        "t.size = size(200, 300)\n"
                                        "R = t.add_root('R')\n"
                                        "C = t.add_item(R, 'C')\n"
                                        "D = t.add_item(parent=R, text='D')\n"
                                        "E = t.add_item(C, 'E')\n"
                                        "kept.update(t=t, R=R, C=C, D=D, E=E, events=[])\n");
        // A failed assertion returns from this helper only; the calling test still runs on.
        ASSERT_FALSE(r.raised) << r.err;
    }
};

TEST_F(tree_ctrl_proxy_test, a_new_tree_is_empty)
{
    // One lambda reads all four properties from the same new tree. With nothing in it, the
    // single-item properties give None while `selections` gives an empty list.
    EXPECT_EQ(value("(lambda t: (t.count, t.root, t.selection, t.selections))(tree_ctrl.new(host))"),
              "(0, None, None, [])");
}

TEST_F(tree_ctrl_proxy_test, items_can_be_walked)
{
    make_tree();
    // Walking past an end gives None, not an error: D has no next sibling and no child, R has no
    // parent. The recursive flag of child_count decides between 2 (C and D) and 3 (E too), and an
    // empty id counts 0. insert_item places F right after C, so the order becomes C, F, D and D
    // stays last.
    const gui_script_result r = run("t, R, C, D, E = (kept[k] for k in 'tRCDE')\n"
                                    "print(t.count, t.root == R, t.parent_item(C) == R, t.first_child(R) == C,"
                                    " t.next_sibling(C) == D, t.next_sibling(D), t.prev_sibling(D) == C,"
                                    " t.last_child(R) == D, t.parent_item(R), t.first_child(D), end=' ')\n"
                                    "print(t.child_count(R, False), t.child_count(R, True), t.child_count(tree_item_id(), True),"
                                    " t.item_text(item=E), end=' ')\n"
                                    "F = t.insert_item(R, C, 'F')\n"
                                    "t.set_item_text(F, 'G')\n"
                                    "print(t.next_sibling(C) == F, t.item_text(F), t.last_child(R) == D, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "4 True True True True None True True None None 2 3 0 E True G True");
}

TEST_F(tree_ctrl_proxy_test, removed_items_leave_their_ids_dead)
{
    make_tree();
    // Takes E but keeps C, so the count falls from 4 to 3 and C has no descendants left.
    ASSERT_FALSE(run("kept['t'].remove_children(kept['C'])").raised);
    EXPECT_EQ(value("(kept['t'].count, kept['t'].child_count(kept['C'], True))"), "(3, 0)");
    // The id in `kept` outlives its item, so the call must be refused by a check of the id, before
    // the item is used.
    EXPECT_EQ(without_source(raised_by("kept['t'].item_text(kept['E'])")), "ValueError: invalid tree item id");
    ASSERT_FALSE(run("kept['t'].remove(kept['C'])").raised);
    EXPECT_EQ(without_source(raised_by("kept['t'].first_child(kept['C'])")), "ValueError: invalid tree item id");
    // Unlike an empty id, which counts 0 in the walking test, the id of a removed item raises
    // here.
    EXPECT_EQ(without_source(raised_by("kept['t'].child_count(kept['C'], False)")), "ValueError: invalid tree item id");
    ASSERT_FALSE(run("kept['t'].remove_all()").raised);
    EXPECT_EQ(value("(kept['t'].count, kept['t'].root)"), "(0, None)");
    EXPECT_EQ(without_source(raised_by("kept['t'].add_item(kept['R'], 'x')")), "ValueError: invalid tree item id");
    // An empty string means nothing was raised: an emptied tree accepts a new root.
    EXPECT_EQ(raised_by("kept['t'].add_root('again')"), "");
}

TEST_F(tree_ctrl_proxy_test, ids_are_checked_against_the_tree)
{
    make_tree();
    // Three empty ids, an id belonging to another tree, and a previous item E that is a live item
    // but a child of C, not of the given parent R.
    const char* refused[] = {
        "kept['t'].item_text(tree_item_id())",
        "kept['t'].expand(tree_item_id())",
        "kept['t'].select(tree_item_id(), True)",
        "kept['t'].add_item(tree_ctrl.new(host).add_root('other'), 'x')",
        "kept['t'].insert_item(kept['R'], kept['E'], 'x')",
    };
    // rfind with position 0 tests only the start of the text, so the wording after the error type
    // is left open.
    for (const char* statement : refused)
        EXPECT_EQ(raised_by(statement).rfind("ValueError", 0), 0u) << statement << ": " << raised_by(statement);
    // None fails on the argument's type, before there is an id to check.
    EXPECT_EQ(raised_by("kept['t'].item_text(None)").rfind("TypeError", 0), 0u);
    // Still the four items of make_tree, so the refused add_item and insert_item added nothing.
    EXPECT_EQ(value("kept['t'].count"), "4");
}

TEST_F(tree_ctrl_proxy_test, a_second_root_is_a_second_top_level_item)
{
    for (bool multiple : {false, true}) {
        make_tree(multiple);
        // S joins R at the top level: the two are siblings and both report None as parent.
        // Removing R takes C, D and E along, so the count goes from 6 to 2 and `root` moves on to
        // S. ensure_visible(X) has to open S, which is why S then reads as expanded.
        const gui_script_result r = run(
            "t, R, C, D = (kept[k] for k in 'tRCD')\n"
            "S = t.add_root('S')\n"
            "X = t.add_item(S, 'X')\n"
            "print(t.count, t.root == R, t.next_sibling(R) == S, t.prev_sibling(S) == R, t.parent_item(S),"
            " t.parent_item(R), t.item_text(t.first_child(S)), t.child_count(S, True), end=' ')\n"
            "t.select(X, True)\n"
            "print([t.item_text(i) for i in t.selections], end=' ')\n"
            "t.ensure_visible(X)\n"
            "print(t.is_expanded(S), t.is_visible(X), end=' ')\n"
            "t.remove(R)\n"
            "print(t.count, t.root == S, end=' ')\n"
            "t.remove_all()\n"
            "T = t.add_root('T')\n"
            "print(t.count, t.root == T, t.parent_item(T), t.selections, end='')\n");
        ASSERT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "6 True True True None None X 1 ['X'] True True 2 True 1 True None []") << multiple;
    }
}

TEST_F(tree_ctrl_proxy_test, item_ids_compare_by_the_item)
{
    make_tree();
    // Two lookups of C give distinct Python objects that are equal and hash alike, so the set of
    // a, b and D holds 2 entries.
    const gui_script_result r = run("t = kept['t']\n"
                                    "a, b = t.first_child(kept['R']), t.first_child(kept['R'])\n"
                                    "print(a is b, a == b, a != kept['D'], tree_item_id().ok, a.ok, len({a, b, kept['D']}),"
                                    " end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "False True True False True 2");
}

TEST_F(tree_ctrl_proxy_test, expanding_and_collapsing_run_the_handlers)
{
    make_tree();
    // Clearing with del ev[:] empties the list in place, so the handlers keep appending to the
    // same one. expand_all reports only C and R, the items with children, and sorting keeps the
    // check free of the order they open in. After collapse_all, ensure_visible(E) opens C again.
    const gui_script_result r = run(
        "t, R, C = kept['t'], kept['R'], kept['C']\n"
        "ev = kept['events']\n"
        "t.connect_item_expanded(lambda tree, item: ev.append(('expanded', tree == t, t.item_text(item))))\n"
        "t.connect_item_collapsed(lambda tree, item: ev.append(('collapsed', tree == t, t.item_text(item))))\n"
        "t.expand(R)\n"
        "t.collpase(R)\n"
        "print(ev, end=' ')\n"
        "del ev[:]\n"
        "t.expand_all()\n"
        "print(t.is_expanded(R), t.is_expanded(C), sorted(e[2] for e in ev), end=' ')\n"
        "t.collapse_all()\n"
        "print(t.is_expanded(R), t.is_expanded(C), end=' ')\n"
        "t.ensure_visible(kept['E'])\n"
        "print(t.is_expanded(C), t.is_visible(kept['E']), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "[('expanded', True, 'R'), ('collapsed', True, 'R')] True True ['C', 'R'] False False True True");
}

TEST_F(tree_ctrl_proxy_test, handlers_may_remove_items_while_a_branch_opens)
{
    make_tree();
    // D gets the child F so that it too can open. Opening R removes C with E, and opening D
    // removes D itself with F, while expand_children is still at work; only R is left. In the
    // second half the handler empties the whole tree while ensure_visible is opening the way to G,
    // hence the final 0.
    const gui_script_result r = run(
        "t, R, C, D, E = (kept[k] for k in 'tRCDE')\n"
        "t.add_item(D, 'F')\n"
        "def expanded(tree, item):\n"
        "    if tree.item_text(item) == 'R':\n"
        "        tree.remove(C)\n"
        "    elif tree.item_text(item) == 'D':\n"
        "        tree.remove(item)\n"
        "t.connect_item_expanded(expanded)\n"
        "t.expand_children(R)\n"
        "print(t.count, [t.item_text(i) for i in (t.first_child(R),) if i], end=' ')\n"
        "G = t.add_item(t.add_item(R, 'H'), 'G')\n"
        "t.connect_item_expanded(lambda tree, item: tree.remove_all())\n"
        "t.collapse_all()\n"
        "t.ensure_visible(G)\n"
        "print(t.count, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "1 [] 0");
}

TEST_F(tree_ctrl_proxy_test, a_single_selection_tree_selects_one_item_with_handlers)
{
    make_tree();
    // In this mode select(C, False) still selects C; the flag takes an item out of the selection
    // only in a multiple-selection tree. Selecting D then replaces C. The handler's list is tested
    // with `in`, so the number of calls is not fixed.
    const gui_script_result r = run("t, C, D = kept['t'], kept['C'], kept['D']\n"
                                    "t.connect_selection_changed(lambda tree, item: kept['events'].append(t.item_text(item)))\n"
                                    "t.select(C, False)\n"
                                    "print(t.selection == C, t.is_selected(C), 'C' in kept['events'], end=' ')\n"
                                    "t.select(item=D, select=True)\n"
                                    "print(t.selection == D, t.is_selected(C), [t.item_text(i) for i in t.selections], end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True True True True False ['D']");
}

TEST_F(tree_ctrl_proxy_test, a_multiple_selection_tree_keeps_several_items)
{
    make_tree(true);
    // `selection` is None in this mode even with items selected; `selections` holds them.
    // Selecting D keeps C, and False drops C alone.
    const gui_script_result r = run("t, C, D = kept['t'], kept['C'], kept['D']\n"
                                    "t.select(C, True)\n"
                                    "t.select(D, True)\n"
                                    "print(t.selection, [t.item_text(i) for i in t.selections], end=' ')\n"
                                    "t.select(C, False)\n"
                                    "print([t.item_text(i) for i in t.selections], end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "None ['C', 'D'] ['D']");
}

TEST_F(tree_ctrl_proxy_test, tree_events_stop_at_the_tree)
{
    make_tree();
    int reached = 0;
    // Tree events are command events, which wxWidgets passes up to parent windows unless a handler
    // stops them, so a count on the host shows whether one got past the tree.
    host_->Bind(wxEVT_TREE_ITEM_EXPANDED, [&reached](wxTreeEvent&) { ++reached; });
    ASSERT_FALSE(run("kept['t'].expand(kept['R'])").raised);
    EXPECT_EQ(reached, 0);
}

} // namespace pelarn::test
