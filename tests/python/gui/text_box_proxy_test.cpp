// The script class `text_box`.
#include "python/gui/gui_script_test.h"
#include "python/gui/text_box_proxy.h"
#include "python/gui/window_deletion.h"

namespace pelarn::test {

using text_box_test = gui_script_test;
using py::gui::py_text_box;

TEST_F(text_box_test, new_makes_a_single_or_multi_line_box_of_its_best_height)
{
    ASSERT_FALSE(run("text_box.new(host)\ntext_box.new(host, True)\ntext_box.new(parent=host, multiline=True)").raised);
    py_text_box* single = child<py_text_box>(0);
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->IsMultiLine());
    EXPECT_EQ(single->GetName(), wxT("text"));
    EXPECT_TRUE(single->GetValue().empty());
    // GTK3 clips an entry's text below its best height (about 27 pixels, not 18).
    EXPECT_EQ(single->GetSize().y, single->GetBestSize().y);
    EXPECT_GE(single->GetSize().y, 20);
    EXPECT_TRUE(child<py_text_box>(1)->IsMultiLine());
    EXPECT_TRUE(child<py_text_box>(2)->IsMultiLine());
}

TEST_F(text_box_test, assigning_text_runs_each_handler_once_and_change_text_runs_none)
{
    const gui_script_result r = run("b = text_box.new(host)\n"
                                    "calls = []\n"
                                    "b.connect_text_changed(lambda t: calls.append(('one', t.text, t == b, type(t).__name__)))\n"
                                    "b.connect_text_changed(lambda t: calls.append('two'))\n"
                                    "b.text = 'abc'\n"
                                    "b.change_text('abc')\n"
                                    "b.change_text(value='d\\u00e9f')\n"
                                    "print(calls, b.text, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "[('one', 'abc', True, 'text_box'), 'two'] d\xc3\xa9" "f");
    EXPECT_EQ(child<py_text_box>()->GetValue(), wxString::FromUTF8("d\xc3\xa9" "f"));
}

// Megabytes of lines with letters beyond ASCII, one long line without blanks, line
// ends of each kind and nothing: each assignment gives back exactly what was put in and
// runs the handler once with it; `change_text` runs it for none.
TEST_F(text_box_test, a_multi_line_box_gives_back_megabytes_exactly)
{
    const gui_script_result r = run("b = text_box.new(host, True)\n"
                                    "calls = []\n"
                                    "b.connect_text_changed(lambda t: calls.append(t.text))\n"
                                    "texts = [('caf\\u00e9 \\u65e5\\u672c\\tx ' * 9 + '\\n') * 25000,\n"
                                    "         'x' * 300000, 'a\\r\\nb\\rc\\n\\n\\u2029d', '']\n"
                                    "same = []\n"
                                    "for s in texts:\n"
                                    "    b.text = s\n"
                                    "    same.append(b.text == s)\n"
                                    "b.change_text(texts[0])\n"
                                    "same.append(b.text == texts[0])\n"
                                    "print(len(texts[0].encode()) > 3000000, same, calls == texts, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True [True, True, True, True, True] True");
}

TEST_F(text_box_test, a_raising_handler_is_printed_and_the_next_runs)
{
    const gui_script_result r = run("b = text_box.new(host, multiline=True)\n"
                                    "calls = []\n"
                                    "def bad(t):\n"
                                    "    raise KeyError('bad handler')\n"
                                    "c = b.connect_text_changed(bad)\n"
                                    "b.connect_text_changed(lambda t: calls.append(t.text))\n"
                                    "b.text = 'x'\n"
                                    "c.disconnect()\n"
                                    "b.text = 'y'\n"
                                    "print(calls, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "['x', 'y']");
    EXPECT_EQ(r.err.find("KeyError: 'bad handler'") != std::string::npos, true) << r.err;
    EXPECT_EQ(r.err.find("bad handler"), r.err.rfind("bad handler")) << "called after disconnect: " << r.err;
}

TEST_F(text_box_test, typing_runs_the_handlers_with_the_typed_text)
{
    ASSERT_FALSE(run("kept['seen'] = []\n"
                     "b = text_box.new(host)\n"
                     "b.connect_text_changed(lambda t: kept['seen'].append(t.text))")
                     .raised);
    py_text_box* box = child<py_text_box>();
    // What the toolkit does for a keystroke: the control's text changes and it says so.
    box->AppendText(wxT("q"));
    EXPECT_EQ(value("kept['seen']"), "['q']");
}

TEST_F(text_box_test, a_box_whose_parent_is_gone_raises)
{
    ASSERT_FALSE(run("p = panel.new(host)\nkept['b'] = text_box.new(p)\np.delete()").raised);
    py::gui::destroy_deleted_windows();
    EXPECT_EQ(value("kept['b'].is_alive"), "False");
    EXPECT_NE(raised_by("kept['b'].text").find("the real window of the proxy has been deleted!"), std::string::npos);
}

} // namespace pelarn::test
