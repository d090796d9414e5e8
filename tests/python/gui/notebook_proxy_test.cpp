// The notebook as scripts see it: pages, the selection and its handlers, and the
// index checks that keep the toolkit's asserts and its crash on a bad page away (an
// index out of range does nothing).
#include <wx/notebook.h>

#include "python/gui/gui_script_test.h"
#include "python/gui/notebook_proxy.h"
#include "python/gui/toolkit_layout_count.h"
#include "python/gui/window_deletion.h"

namespace pelarn::test {

// Checks the notebook proxy by acting on it from scripts and reading back the page count, the
// selection, the texts and whether the page windows are alive, in places against the wxNotebook
// itself. Most tests start from `make_book` and share its objects through `kept`. The page_changed
// handlers run while a change is still under way, so they read the index from before it, and
// several expected lists rest on that. The handler is connected before the first page is added, so
// tests that look at later changes clear `kept['changes']` first. Two parameterised classes cover
// bad calls: indices that are quietly ignored, and arguments that raise.
class notebook_proxy_test : public gui_script_test {
protected:
    // kept['n'] with two panel pages "one" and "two"; kept['changes'] lists the
    // selected index each page_changed handler read.
    void make_book()
    {
        const gui_script_result r = run("n = notebook.new(host)\n"
                                        "kept['n'] = n\n"
                                        "kept['changes'] = []\n"
                                        "n.connect_page_changed(lambda b: kept['changes'].append(b.selected_index))\n"
                                        "kept['p0'] = panel.new(n)\n"
                                        "kept['p1'] = panel.new(n)\n"
                                        "n.add_page(kept['p0'], 'one')\n"
                                        "n.add_page(win=kept['p1'], text='two')\n");
        ASSERT_FALSE(r.raised) << r.err;
    }
};

TEST_F(notebook_proxy_test, a_new_notebook_is_empty)
{
    // An index of -1 stands for no selection.
    EXPECT_EQ(value("(lambda n: (n.page_count, n.selected_index))(notebook.new(host))"), "(0, -1)");
}

TEST_F(notebook_proxy_test, the_first_page_is_selected_and_the_second_is_not)
{
    make_book();
    // One handler run, for the first page, before the notebook recorded it.
    EXPECT_EQ(value("(kept['n'].page_count, kept['n'].selected_index, kept['changes'])"), "(2, 0, [-1])");
    EXPECT_EQ(value("(kept['n'].page_text(0), kept['n'].page_text(index=1))"), "('one', 'two')");
    // A page's window is shown while its page is selected, so adding the second page must leave it
    // hidden.
    EXPECT_EQ(value("(kept['p0'].shown, kept['p1'].shown)"), "(True, False)");
}

// A page comes with its text set once: a long text is laid out once (setting it
// twice cost twice as much), and reads back as given, '&' and tabs included. The
// toolkit's insertion cuts a text at a tab, so the long part comes first.
TEST_F(notebook_proxy_test, a_new_page_text_is_laid_out_once)
{
    using text_box_test_detail::long_layouts;
    // Inserting at 0 into an empty notebook is allowed, as the index may equal the page count.
    for (const char* add : {"n.add_page(p, text)", "n.insert_page(0, p, text)"}) {
        SCOPED_TRACE(add);
        ASSERT_FALSE(run("kept['n'] = notebook.new(host)\n").raised);
        pump_events(20);
        // Reset after the events have been pumped, so layouts left over from making the notebook
        // are not counted.
        long_layouts = 0;
        const gui_script_result r = run(std::string("text = 'x' * 300000 + 'a&b\\tc'\n"
                                                    "n = kept['n']\np = panel.new(n)\n") +
                                        add + "\nprint(n.page_text(0) == text, end='')\n");
        ASSERT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "True");
        pump_events(20);
        // Read after pumping again, so a second layout put off until the event loop runs would be
        // counted as well.
        EXPECT_EQ(long_layouts, 1);
        ASSERT_FALSE(run("kept['n'].delete()").raised);
        pump_events();
    }
}

TEST_F(notebook_proxy_test, selecting_another_page_runs_the_handlers_once)
{
    make_book();
    // Selecting the page that is already selected is no change and must run no handler.
    ASSERT_FALSE(run("kept['changes'].clear()\n"
                     "kept['n'].selected_index = 0\n").raised);
    EXPECT_EQ(value("kept['changes']"), "[]");
    // The handlers run before the notebook records the new page.
    ASSERT_FALSE(run("kept['n'].selected_index = 1").raised);
    EXPECT_EQ(value("(kept['changes'], kept['n'].selected_index)"), "([0], 1)");
    ASSERT_FALSE(run("kept['n'].selected_index = 0").raised);
    // The list goes on from the step before: the first change read 0, and the way back reads 1.
    EXPECT_EQ(value("(kept['changes'], kept['n'].selected_index)"), "([0, 1], 0)");
}

TEST_F(notebook_proxy_test, a_first_page_inserted_into_an_empty_notebook_runs_the_handlers)
{
    ASSERT_FALSE(run("n = notebook.new(host)\n"
                     "kept['seen'] = []\n"
                     "n.connect_page_changed(lambda b: kept['seen'].append((b.selected_index, b.page_count)))\n"
                     "n.insert_page(0, panel.new(n), 'first')\n"
                     "n.insert_page(index=0, win=panel.new(n), text='second')\n"
                     "kept['n'] = n\n").raised);
    // At the first insertion the handler already sees one page but no selection yet, (-1, 1). The
    // second goes in front of it, which moves the selected page from 0 to 1 without a handler run,
    // as the same window stays selected.
    EXPECT_EQ(value("(kept['seen'], kept['n'].selected_index)"), "([(-1, 1)], 1)");
}

TEST_F(notebook_proxy_test, insert_keeps_the_selected_window_selected)
{
    make_book();
    // The pages become 'zero', 'one', 'two', so the selected 'one' moves from index 0 to 1, and
    // index 2, renamed 'last', is the former 'two'.
    ASSERT_FALSE(run("kept['p2'] = panel.new(kept['n'])\n"
                     "kept['n'].insert_page(0, kept['p2'], 'zero')\n"
                     "kept['n'].set_page_text(2, 'last')\n").raised);
    EXPECT_EQ(value("(kept['n'].selected_index, kept['n'].page_text(0), kept['n'].page_text(2))"), "(1, 'zero', 'last')");
    // With three pages, index 3 is the page count and still valid: the page goes to the end.
    ASSERT_FALSE(run("kept['n'].insert_page(3, panel.new(kept['n']), 'appended')").raised);
    EXPECT_EQ(value("kept['n'].page_count"), "4");
}

TEST_F(notebook_proxy_test, deleting_or_removing_a_page_destroys_its_window)
{
    make_book();
    // Unlike `wxNotebook::RemovePage`, which leaves the window to the caller, the script's
    // `remove_page` destroys it just as `delete_page` does.
    ASSERT_FALSE(run("kept['n'].remove_page(0)").raised);
    EXPECT_EQ(value("(kept['n'].page_count, kept['p0'].is_alive)"), "(1, False)");
    // With the first page gone, `p1` has moved to index 0.
    ASSERT_FALSE(run("kept['n'].delete_page(index=0)").raised);
    EXPECT_EQ(value("(kept['n'].page_count, kept['p1'].is_alive, kept['n'].selected_index)"), "(0, False, -1)");
    pump_events();
    // Once the events have been pumped, a further call must find no window still waiting to be
    // destroyed.
    EXPECT_EQ(py::gui::destroy_deleted_windows(), 0);
    auto* book = child<wxNotebook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetChildren().size(), 0u);
}

TEST_F(notebook_proxy_test, handlers_may_not_change_the_pages_during_a_page_change)
{
    make_book();
    // Each attempt is caught on its own, so one refusal does not hide the next. The text after the
    // last ': ' is kept, which drops whatever location stands in front of the message.
    ASSERT_FALSE(run("n = kept['n']\n"
                     "def change(b):\n"
                     "    for attempt in (lambda: b.delete_page(0), lambda: b.remove_page(0),\n"
                     "                    lambda: b.add_page(panel.new(b), 'x'), lambda: setattr(b, 'selected_index', 0)):\n"
                     "        try:\n"
                     "            attempt()\n"
                     "        except RuntimeError as e:\n"
                     "            kept['changes'].append(str(e).split(': ')[-1])\n"
                     "n.connect_page_changed(change)\n"
                     "kept['changes'].clear()\n"
                     "n.selected_index = 1\n").raised);
    pump_events();
    const std::string refused = "'the pages cannot change while the notebook changes its page'";
    // `[1:]` skips the index recorded by the handler from `make_book` and leaves the four
    // refusals. The change under way still completes: two pages, with page 1 selected.
    EXPECT_EQ(value("(kept['changes'][1:], kept['n'].page_count, kept['n'].selected_index)"),
              "([" + refused + ", " + refused + ", " + refused + ", " + refused + "], 2, 1)");
}

// Indices out of range raise nothing and change nothing; `page_text` gives "".
class notebook_index_out_of_range_test : public notebook_proxy_test,
                                         public ::testing::WithParamInterface<const char*> {};

TEST_P(notebook_index_out_of_range_test, does_nothing)
{
    make_book();
    ASSERT_FALSE(run("kept['changes'].clear()").raised);
    // The call has to be an expression to go inside `repr`, so the cases that assign
    // `selected_index` are written with `setattr`, which returns None.
    const gui_script_result r = run(std::string("print(repr(") + GetParam() + "), end='')");
    EXPECT_FALSE(r.raised) << GetParam() << "\n" << r.err;
    const bool reads_text = std::string(GetParam()).rfind("kept['n'].page_text(", 0) == 0;
    EXPECT_EQ(r.out, reads_text ? "''" : "None") << GetParam();
    EXPECT_EQ(value("(kept['n'].page_count, kept['n'].selected_index, kept['p0'].is_alive, kept['p1'].is_alive)"),
              "(2, 0, True, True)");
    // The empty list shows that an ignored index runs no handler either; it was cleared above
    // because making the book leaves [-1] in it.
    EXPECT_EQ(value("(kept['n'].page_text(0), kept['n'].page_text(1), kept['changes'])"), "('one', 'two', [])");
    pump_events();
    auto* book = child<wxNotebook>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetChildren().size(), 2u);
}

// With two pages, 2 is the first index past the end for reading, deleting and renaming, but for
// `insert_page` it is 3, since 2 would append. The insert cases pass `p0`, already a page, and
// still raise nothing, though `add_page` refuses that window with a ValueError.
INSTANTIATE_TEST_SUITE_P(
    calls, notebook_index_out_of_range_test,
    ::testing::Values("kept['n'].page_text(5)", "kept['n'].page_text(index=-1)", "kept['n'].delete_page(2)", "kept['n'].delete_page(-1)",
                      "kept['n'].remove_page(7)", "kept['n'].set_page_text(2, 'x')",
                      "kept['n'].set_page_text(index=-1, text='x')", "setattr(kept['n'], 'selected_index', 7)",
                      "setattr(kept['n'], 'selected_index', -1)", "kept['n'].insert_page(3, kept['p0'], 'x')",
                      "kept['n'].insert_page(-1, kept['p0'], 'x')"));

// `error` is matched against the start of the raised text, so the name of the exception type is
// enough.
struct notebook_misuse {
    const char* statement;
    const char* error;
};

class notebook_misuse_test : public notebook_proxy_test, public ::testing::WithParamInterface<notebook_misuse> {};

TEST_P(notebook_misuse_test, is_refused_and_changes_nothing)
{
    make_book();
    EXPECT_EQ(raised_by(GetParam().statement).rfind(GetParam().error, 0), 0u)
        << GetParam().statement << ": " << raised_by(GetParam().statement);
    // The refusal must come before anything is altered: the count, the selection and both page
    // windows are as `make_book` left them.
    EXPECT_EQ(value("(kept['n'].page_count, kept['n'].selected_index, kept['p0'].is_alive, kept['p1'].is_alive)"),
              "(2, 0, True, True)");
}

// The three cases are a panel whose parent is the host and not the notebook, a window that is
// already a page, and no window at all.
INSTANTIATE_TEST_SUITE_P(
    calls, notebook_misuse_test,
    ::testing::Values(notebook_misuse{"kept['n'].add_page(panel.new(host), 'x')", "ValueError"},
                      notebook_misuse{"kept['n'].add_page(kept['p0'], 'again')", "ValueError"},
                      notebook_misuse{"kept['n'].add_page(None, 'x')", "TypeError"}));

} // namespace pelarn::test
