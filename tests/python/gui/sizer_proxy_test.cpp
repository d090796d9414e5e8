// Script-made sizers: who owns them when, what happens to the Python objects that
// outlive them, the layouts that would break the one-owner rule, and the members
// as the module documents them. A static box sizer's box is a child window of the
// host, so the host's children tell whether a sizer still exists.
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "python/gui/py_sizer_base.h"
#include "python/gui/window_deletion.h"
#include "util/string_functions.h"

namespace pelarn::test {

// Only direct children of the host are counted: a box made inside a panel does not show in the
// number, and neither does a sizer without a box.
class sizer_proxy_test : public gui_script_test {
protected:
    std::size_t host_children() const { return host_->GetChildren().size(); }
};

TEST_F(sizer_proxy_test, a_sizer_nobody_holds_goes_with_its_last_object)
{
    // The script's own variable does not outlast the run, so the entry in kept is the last
    // reference. Deleting it brings the count from 1 to 0 at once, without pumping events.
    ASSERT_FALSE(run("s = static_box_sizer.new(orientation.vertical, host, 'box')\n"
                     "kept['s'] = s\n").raised);
    EXPECT_EQ(host_children(), 1u);
    ASSERT_FALSE(run("del kept['s']").raised);
    EXPECT_EQ(host_children(), 0u);
}

TEST_F(sizer_proxy_test, a_nested_sizer_lives_while_its_parent_holds_it)
{
    // The child's only object goes first; the parent keeps it, then takes it along.
    ASSERT_FALSE(run("outer = box_sizer.new(orientation.vertical)\n"
                     "inner = static_box_sizer.new(orientation.horizontal, host, 'inner')\n"
                     "outer.add(inner, 1, stretch.expand)\n"
                     "kept['outer'] = outer\n").raised);
    // The Python object for inner is gone by now, so the box that is still counted proves that
    // outer keeps the C++ sizer alive.
    EXPECT_EQ(host_children(), 1u);
    // Laying out the parent walks into the nested sizer, which would fail if the nested one had
    // been deleted along with its object.
    ASSERT_FALSE(run("kept['outer'].layout()").raised);
    ASSERT_FALSE(run("del kept['outer']").raised);
    EXPECT_EQ(host_children(), 0u);
}

TEST_F(sizer_proxy_test, a_window_keeps_its_sizer_and_deletes_it_with_itself)
{
    ASSERT_FALSE(run("p = panel.new(host)\n"
                     "s = box_sizer.new(orientation.vertical)\n"
                     "p.set_sizer(s)\n"
                     "kept['p'] = p\n"
                     "kept['s'] = s\n").raised);
    ASSERT_FALSE(run("kept['s'].layout()").raised);
    ASSERT_FALSE(run("kept['p'].delete()").raised);
    // Deleting a window from a script is not immediate. Events are pumped and the waiting windows
    // destroyed, so that the panel, and the sizer it owns, are really gone before the proxy is
    // tried.
    pump_events();
    py::gui::destroy_deleted_windows();
    // The Python object outlives the sizer, so a call through it has to raise instead of reaching
    // freed memory.
    EXPECT_EQ(without_source(raised_by("kept['s'].layout()")), "RuntimeError: the real sizer of the proxy has been deleted!");
}

TEST_F(sizer_proxy_test, set_sizer_deletes_or_hands_back_the_old_sizer)
{
    // Setting second deletes first, the default for a replaced sizer, even though a Python object
    // for first still exists.
    ASSERT_FALSE(run("first = box_sizer.new(orientation.vertical)\n"
                     "second = box_sizer.new(orientation.vertical)\n"
                     "host.set_sizer(first)\n"
                     "host.set_sizer(second)\n"
                     "kept['first'] = first\n").raised);
    EXPECT_EQ(without_source(raised_by("kept['first'].layout()")), "RuntimeError: the real sizer of the proxy has been deleted!");

    // Here the replaced sizer is handed back: third can still be laid out after another sizer has
    // taken its place in the window.
    ASSERT_FALSE(run("third = static_box_sizer.new(orientation.vertical, host, 'third')\n"
                     "host.set_sizer(third)\n"
                     "host.set_sizer(box_sizer.new(orientation.vertical), delete_old=False)\n"
                     "third.layout()\n"
                     "kept['third'] = third\n").raised);
    // The one child is the box of third, which shows that the sizer survived being replaced.
    EXPECT_EQ(host_children(), 1u);
    // Let go by the window, it belongs to its last object again.
    ASSERT_FALSE(run("del kept['third']").raised);
    EXPECT_EQ(host_children(), 0u);
}

TEST_F(sizer_proxy_test, remove_deletes_a_nested_sizer_and_detach_hands_it_back)
{
    // The spacer in b matters at the end: the toolkit takes a nested sizer as shown when at least
    // one of its items is shown, so an empty b would answer False.
    const gui_script_result r = run("outer = box_sizer.new(orientation.vertical)\n"
                                    "a = box_sizer.new(orientation.vertical)\n"
                                    "b = box_sizer.new(orientation.vertical)\n"
                                    "b.add(5, 5)\n"
                                    "outer.add(a)\n"
                                    "outer.add(b)\n"
                                    "print(outer.remove(a), outer.detach(b), outer.detach(b), end=' ')\n"
                                    "try:\n"
                                    "    a.layout()\n"
                                    "except RuntimeError as e:\n"
                                    "    print(e, end=' ')\n"
                                    "other = box_sizer.new(orientation.horizontal)\n"
                                    "other.add(b)\n"
                                    "print(other.is_shown(b), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // The first detach of b finds it and the second does not, since it is no longer an item of
    // outer. The object for a stays behind with its sizer deleted, while b can be added to another
    // sizer.
    EXPECT_NE(r.out.find("True True False "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the real sizer of the proxy has been deleted! True"), std::string::npos) << r.out;
}

TEST_F(sizer_proxy_test, a_detached_sizer_without_objects_is_deleted)
{
    // The nested sizer is made inside the call, so no Python object for it remains and outer is
    // its only owner.
    ASSERT_FALSE(run("outer = box_sizer.new(orientation.vertical)\n"
                     "outer.add(static_box_sizer.new(orientation.vertical, host, 'gone'))\n"
                     "kept['outer'] = outer\n").raised);
    EXPECT_EQ(host_children(), 1u);
    // The item is named by its index because the script has no object for it. Once detached it has
    // neither a parent nor a Python object, so it is deleted and its box goes too.
    EXPECT_EQ(value("kept['outer'].detach(0)"), "True");
    EXPECT_EQ(host_children(), 0u);
}

// Each statement would give a sizer or a window two owners, or put a sizer inside
// itself: it is refused and nothing changes.
TEST_F(sizer_proxy_test, layouts_that_break_ownership_are_refused)
{
    // This builds a chain in which outer holds b and inner, and inner holds innermost. Separately,
    // the panel p owns held. The sizer other stays empty, so it can be used to try a second owner.
    ASSERT_FALSE(run("b = panel.new(host)\n"
                     "outer = box_sizer.new(orientation.vertical)\n"
                     "inner = box_sizer.new(orientation.vertical)\n"
                     "innermost = box_sizer.new(orientation.vertical)\n"
                     "other = box_sizer.new(orientation.vertical)\n"
                     "outer.add(b)\n"
                     "outer.add(inner)\n"
                     "inner.add(innermost)\n"
                     "innermost.add(5, 5)\n"
                     "held = box_sizer.new(orientation.vertical)\n"
                     "p = panel.new(host)\n"
                     "p.set_sizer(held)\n"
                     "kept.update(b=b, outer=outer, inner=inner, innermost=innermost, other=other, held=held, p=p)\n")
                     .raised);
    // The cases cover a window or sizer that already has a parent, a sizer added to itself, a loop
    // closed through one or two levels, and a sizer already owned by a window. Each is tried
    // through whichever of add, insert, replace and set_sizer applies.
    const char* refused[] = {
        "kept['other'].add(kept['b'])",
        "kept['outer'].add(kept['b'])",
        "kept['other'].add(kept['inner'])",
        "kept['outer'].add(kept['inner'])",
        "kept['outer'].add(kept['outer'])",
        "kept['innermost'].add(kept['outer'])",
        "kept['inner'].insert(0, kept['outer'])",
        "kept['other'].add(kept['held'])",
        "host.set_sizer(kept['inner'])",
        "host.set_sizer(kept['held'])",
        "kept['outer'].replace(kept['inner'], kept['held'])",
        "kept['inner'].replace(kept['innermost'], kept['outer'])",
    };
    // All the statements run against the same objects, so a refusal that left a partial change
    // would disturb the later cases or the checks below. The search at position 0 demands that the
    // message begins with the exception type.
    for (const char* statement : refused)
        EXPECT_EQ(raised_by(statement).rfind("ValueError: ", 0), 0u) << statement << ": " << raised_by(statement);
    // Index 0 is b and index 1 is inner, shown because of the spacer in innermost. Index 2 has no
    // item, so no refused add left anything at the end of outer.
    EXPECT_EQ(value("[kept['outer'].is_shown(i) for i in range(3)]"), "[True, True, False]");
    EXPECT_EQ(value("kept['other'].is_shown(0)"), "False");
    EXPECT_EQ(host_->GetSizer(), nullptr);
}

TEST_F(sizer_proxy_test, flags_and_indices_the_toolkit_would_assert_on_raise)
{
    ASSERT_FALSE(run("kept['b'] = panel.new(host)\n"
                     "kept['row'] = box_sizer.new(orientation.horizontal)\n"
                     "kept['grid'] = grid_sizer.new(1, 1, 0, 0)\n"
                     "kept['grid'].add(10, 10)\n").raised);
    // The toolkit does not allow a flag that fills the whole space together with an alignment
    // inside it.
    EXPECT_EQ(raised_by("kept['row'].add(kept['b'], 0, stretch.expand | align.center)").rfind("ValueError: ", 0), 0u);
    // The grid has one row and one column, and its single cell is already taken by the spacer from
    // the setup.
    EXPECT_EQ(raised_by("kept['grid'].add(5, 5)").rfind("ValueError: ", 0), 0u);
    // The row is still empty, so 0 is the only position at which something can be inserted.
    EXPECT_EQ(raised_by("kept['row'].insert(3, 4, 4)").rfind("IndexError: ", 0), 0u);
    // The grid has two columns, so the valid indices are 0 and 1.
    EXPECT_EQ(raised_by("flex_grid_sizer.new(2, 2, 0, 0).add_growable_col(5, 1)").rfind("IndexError: ", 0), 0u);
    EXPECT_EQ(raised_by("grid_sizer.new(0, 0, 0, 0)").rfind("ValueError: ", 0), 0u);
    EXPECT_EQ(raised_by("grid_sizer.new(2, -1)").rfind("ValueError: ", 0), 0u);
    EXPECT_EQ(raised_by("kept['row'].set_dimension(0, 0, -5, 10)").rfind("ValueError: ", 0), 0u);
    // Neither the row nor the grid gained an item from the refused calls. The two results come
    // back separated by a space, not as a tuple, because the expression has no parentheses of its
    // own.
    EXPECT_EQ(value("kept['row'].is_shown(0), kept['grid'].is_shown(1)"), "False False");
    // The refused window can go elsewhere: the failed add left it free.
    ASSERT_FALSE(run("kept['row'].add(kept['b'], 0, align.center_vertical)").raised);
}

TEST_F(sizer_proxy_test, a_window_takes_only_a_sizer_of_its_own_children)
{
    ASSERT_FALSE(run("kept['p'] = panel.new(host)\n"
                     "kept['q'] = panel.new(host)\n"
                     "kept['s'] = box_sizer.new(orientation.vertical)\n"
                     "kept['s'].add(panel.new(kept['q']))\n").raised);
    // The panel inside the sizer is a child of q, so p is refused although it is a sibling of q.
    EXPECT_EQ(without_source(raised_by("kept['p'].set_sizer(kept['s'])")),
              "ValueError: a window laid out by the sizer is not a child of the window");
    // The same sizer then goes to q without an error, so the refusal above left it without an
    // owner.
    EXPECT_EQ(raised_by("kept['q'].set_sizer(kept['s'])"), "");
}

TEST_F(sizer_proxy_test, out_of_range_and_unknown_items_answer_false)
{
    // The sizer has items 0 and 1, so 5, -1, 7 and 2 all miss. The panel b and the fresh sizer are
    // valid objects that were never added, and they get the same answer as a bad index.
    const gui_script_result r = run("s = box_sizer.new(orientation.vertical)\n"
                                    "s.add(10, 10)\n"
                                    "s.add(20, 20)\n"
                                    "b = panel.new(host)\n"
                                    "print(s.detach(5), s.remove(-1), s.show(7), s.hide(2), s.is_shown(b), s.detach(b),"
                                    " s.show(b), s.is_shown(box_sizer.new(orientation.vertical)), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "False False False False False False False False");
}

// With two or three arguments the first is the number of columns, followed by the gaps, and rows
// stays 0: new(2, 3) means 2 columns and a vertical gap of 3. With four arguments, or with the
// keywords, rows come before columns.
TEST_F(sizer_proxy_test, grid_factories_take_columns_first)
{
    EXPECT_EQ(value("(lambda g: (g.cols, g.vgap, g.hgap, g.rows))(grid_sizer.new(2, 3))"), "(2, 3, 0, 0)");
    EXPECT_EQ(value("(lambda g: (g.rows, g.cols))(grid_sizer.new(2, 3, 0, 0))"), "(2, 3)");
    EXPECT_EQ(value("(lambda g: (g.rows, g.cols))(grid_sizer.new(rows=2, cols=3))"), "(2, 3)");
    EXPECT_EQ(value("(lambda g: (g.cols, g.vgap, g.hgap, g.rows))(flex_grid_sizer.new(4, 1, 2))"), "(4, 1, 2, 0)");
    EXPECT_EQ(value("(lambda g: (g.rows, g.cols))(flex_grid_sizer.new(rows=1, cols=5))"), "(1, 5)");
}

TEST_F(sizer_proxy_test, grid_and_flex_properties_read_and_write)
{
    // The growable calls are made in pairs, adding an index and then removing the same one, so
    // each removal has something to remove. The row and column counts are set to 4 and 3
    // beforehand, which makes those indices valid.
    const gui_script_result r = run(
        "f = flex_grid_sizer.new(2, 2, 0, 0)\n"
        "f.cols = 3\n"
        "f.rows = 4\n"
        "f.vgap = 5\n"
        "f.hgap = 6\n"
        "print(f.cols, f.rows, f.vgap, f.hgap, f.flexible_direction == orientation.both,"
        " f.non_flexible_grow_mode == flex_sizer_grow_mode.specified, end=' ')\n"
        "f.add_growable_col(1, 2)\n"
        "f.remove_growable_col(index=1)\n"
        "f.add_growable_row(index=0, proportion=1)\n"
        "f.remove_growable_row(index=0)\n"
        "f.flexible_direction = orientation.vertical\n"
        "f.non_flexible_grow_mode = flex_sizer_grow_mode.all\n"
        "print(f.flexible_direction == orientation.vertical, int(f.non_flexible_grow_mode),"
        " int(flex_sizer_grow_mode.specified), 'specified' in globals(), end=' ')\n"
        "print(box_sizer.new(orientation.horizontal).orientation == orientation.horizontal,"
        " static_box_sizer.new(orientation.vertical, host, 'x').orientation == orientation.vertical, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // The 2 and 1 are the integer values of the grow modes all and specified. The False shows that
    // specified is reached only through its enumeration and is not a global name of its own.
    EXPECT_EQ(r.out, "3 4 5 6 True True True 2 1 False True True");
}

// The box's label crosses as names do: bytes that are not UTF-8 and the str with
// surrogate escapes they read as give the box the same label, kept byte for byte; a
// str no name can hold is refused before a box is made.
TEST_F(sizer_proxy_test, a_static_box_label_takes_what_names_take)
{
    ASSERT_FALSE(run("kept['s'] = [static_box_sizer.new(orientation.vertical, host, t) for t in (b'caf\\xe9', 'caf\\udce9')]")
                     .raised);
    ASSERT_EQ(host_children(), 2u);
    EXPECT_EQ(to_std_string(child<wxStaticBox>(0)->GetLabel()), "caf\xe9");
    EXPECT_EQ(to_std_string(child<wxStaticBox>(1)->GetLabel()), "caf\xe9");
    EXPECT_EQ(raised_by("static_box_sizer.new(orientation.vertical, host, '\\ud800')").rfind("ValueError: ", 0), 0u);
    EXPECT_EQ(host_children(), 2u);
}

TEST_F(sizer_proxy_test, a_box_orientation_is_an_orientation_value)
{
    // A plain number fails on its type. The value both has the right type but names no single
    // direction for a box, so it fails on its value instead.
    EXPECT_EQ(raised_by("box_sizer.new(4)").rfind("TypeError", 0), 0u);
    EXPECT_EQ(raised_by("box_sizer.new(orientation.both)").rfind("ValueError", 0), 0u);
    EXPECT_EQ(raised_by("box_sizer.new(orientation.horizontal)"), "");
}

TEST_F(sizer_proxy_test, a_laid_out_window_gets_its_place)
{
    // The insert at index 1 puts b between a and the spacer. The border of 5 on all sides places a
    // at (5, 5). With stretch and no border, b takes the full width, 300 once the sizer is given
    // 300 by 400.
    const gui_script_result r = run("p = panel.new(host)\n"
                                    "a = panel.new(p)\n"
                                    "b = panel.new(p)\n"
                                    "s = box_sizer.new(orientation.vertical)\n"
                                    "s.add(a, 0, border.all, 5)\n"
                                    "s.add(20, 30)\n"
                                    "s.insert(1, b, 1, stretch.expand)\n"
                                    "s.min_size = size(200, 0)\n"
                                    "p.set_sizer(s)\n"
                                    "print(p.size.width >= 200, s.size == p.client_size, a.pos, s.pos, end=' ')\n"
                                    "s.set_dimension(0, 0, 300, 400)\n"
                                    "print(b.size.width, s.size, end=' ')\n"
                                    "s.hide(b)\n"
                                    "s.layout()\n"
                                    "print(s.is_shown(b), b.shown, s.is_shown(1), end=' ')\n"
                                    "print(s.fit(p) == p.size, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // Hiding b through the sizer also hides the window itself, and asking by object or by index 1
    // gives the same answer. The last True says that fit returns the size it gave the panel.
    EXPECT_EQ(r.out, "True True (5, 5) (0, 0) 300 (300, 400) False False False True");
}

TEST_F(sizer_proxy_test, clear_deletes_nested_sizers_and_the_windows_when_asked)
{
    // Both panels are kept so that their state can be read later. One sits directly in s and the
    // other in the nested sizer, to show whether clearing reaches down a level.
    ASSERT_FALSE(run("s = box_sizer.new(orientation.vertical)\n"
                     "inner = box_sizer.new(orientation.vertical)\n"
                     "kept['b'] = panel.new(host)\n"
                     "kept['c'] = panel.new(host)\n"
                     "inner.add(kept['c'])\n"
                     "s.add(kept['b'])\n"
                     "s.add(inner)\n"
                     "kept['inner'] = inner\n"
                     "kept['s'] = s\n"
                     "s.clear()\n").raised);
    EXPECT_EQ(without_source(raised_by("kept['inner'].layout()")), "RuntimeError: the real sizer of the proxy has been deleted!");
    // A plain clear deletes the nested sizer but spares both windows, including the one that the
    // nested sizer held.
    EXPECT_EQ(value("kept['b'].is_alive, kept['c'].is_alive"), "True True");
    // The panels can be added again only because the first clear left them without a sizer. With
    // True the windows go as well, and c is reached through the nested sizer.
    ASSERT_FALSE(run("inner = box_sizer.new(orientation.vertical)\n"
                     "kept['s'].add(kept['b'])\n"
                     "inner.add(kept['c'])\n"
                     "kept['s'].add(inner)\n"
                     "kept['s'].clear(True)\n").raised);
    EXPECT_EQ(value("kept['b'].is_alive, kept['c'].is_alive"), "False False");
}

TEST_F(sizer_proxy_test, a_handler_may_clear_away_its_own_window)
{
    // The handler that clears the window is connected first, so the two after it run when their
    // button has already been given up. Both must still be called.
    ASSERT_FALSE(run("s = box_sizer.new(orientation.vertical)\n"
                     "b = button.new(host, 'b')\n"
                     "s.add(b)\n"
                     "host.set_sizer(s)\n"
                     "kept.update(b=b, calls=[])\n"
                     "b.connect_clicked(lambda x: s.clear(True))\n"
                     "b.connect_clicked(lambda x: kept['calls'].append('first'))\n"
                     "b.connect_clicked(lambda x: kept['calls'].append('second'))\n").raised);
    auto* b = child<wxWindow>();
    ASSERT_NE(b, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, b->GetId());
    click.SetEventObject(b);
    b->HandleWindowEvent(click);
    // The button already counts as dead for the script, although its C++ window has to last until
    // the event has been dealt with.
    EXPECT_EQ(value("(kept['calls'], kept['b'].is_alive)"), "(['first', 'second'], False)");
    pump_events();
    // This is where the window is really destroyed, so the pointer b must not be used from here
    // on.
    py::gui::destroy_deleted_windows();
    EXPECT_EQ(child<wxWindow>(), nullptr);
}

TEST_F(sizer_proxy_test, replace_puts_the_new_item_in_place_of_the_old)
{
    // The first replace looks only at the direct items of s and finds no a. The second, with True,
    // searches nested sizers too and swaps a for b inside inner.
    const gui_script_result r = run("s = box_sizer.new(orientation.vertical)\n"
                                    "inner = box_sizer.new(orientation.vertical)\n"
                                    "a = panel.new(host)\n"
                                    "b = panel.new(host)\n"
                                    "inner.add(a)\n"
                                    "s.add(inner)\n"
                                    "print(s.replace(a, b), s.replace(a, b, True), inner.is_shown(b), end=' ')\n"
                                    "new = box_sizer.new(orientation.horizontal)\n"
                                    "new.add(5, 5)\n"
                                    "print(s.replace(inner, new), s.is_shown(new), end=' ')\n"
                                    "try:\n"
                                    "    inner.layout()\n"
                                    "except RuntimeError:\n"
                                    "    print('gone', end=' ')\n"
                                    "s.add(a)\n"
                                    "print(s.detach(new), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // Replacing inner deletes it, which is why its layout call raises and prints gone. The later
    // add of a succeeds because being replaced had released it, and new is then found and
    // detached.
    EXPECT_EQ(r.out, "False True True True True gone True");
}

TEST_F(sizer_proxy_test, a_static_box_sizer_outlives_its_box)
{
    // The box's parent window closes first; the sizer stays usable as a plain column.
    ASSERT_FALSE(run("p = panel.new(host)\n"
                     "s = static_box_sizer.new(orientation.vertical, p, 'box')\n"
                     "s.add(10, 10)\n"
                     "kept['s'] = s\n"
                     "kept['p'] = p\n").raised);
    // The box is a child of p and goes with it, while the sizer is held only by its Python object
    // and stays.
    ASSERT_FALSE(run("kept['p'].delete()").raised);
    pump_events();
    const gui_script_result r = run("q = panel.new(host)\n"
                                    "kept['s'].layout()\n"
                                    "q.set_sizer(kept['s'])\n"
                                    "print(kept['s'].min_size, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    // The minimum is exactly that of the spacer, so the lost box no longer adds any border.
    EXPECT_EQ(r.out, "(10, 10)");
}

TEST_F(sizer_proxy_test, none_in_place_of_a_window_or_sizer_is_refused)
{
    // In each statement None takes the place of a required object, and a TypeError means that it
    // is turned away on its type.
    for (const char* statement : {"box_sizer.new(orientation.vertical).add(None)",
                                  "box_sizer.new(orientation.vertical).detach(None)",
                                  "host.set_sizer(None)", "static_box_sizer.new(orientation.vertical, None, 'x')"})
        EXPECT_EQ(raised_by(statement).rfind("TypeError", 0), 0u) << statement;
}

} // namespace pelarn::test
