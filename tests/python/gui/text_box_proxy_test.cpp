// The script class `text_box`.
#include <dlfcn.h>

#include <cstring>

#include "python/gui/gui_script_test.h"
#include "python/gui/text_box_proxy.h"
#include "python/gui/window_deletion.h"

namespace pelarn::test::text_box_test_detail {

// Paragraphs of at least this many bytes count as long.
constexpr std::size_t long_paragraph = 200000;
int long_layouts = 0;

} // namespace pelarn::test::text_box_test_detail

// The toolkit lays a paragraph of a multi-line view out by putting its text into a
// new Pango layout. The test program offers this function in place of Pango's (see
// tests/CMakeLists.txt), counts the long paragraphs and hands every call on.
extern "C" void pango_layout_set_text(void* layout, const char* text, int length)
{
    using set_text_call = void (*)(void*, const char*, int);
    static const auto pango_set_text = reinterpret_cast<set_text_call>(dlsym(RTLD_NEXT, "pango_layout_set_text"));
    const std::size_t bytes = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    if (bytes >= pelarn::test::text_box_test_detail::long_paragraph)
        ++pelarn::test::text_box_test_detail::long_layouts;
    pango_set_text(layout, text, length);
}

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

// A script makes or resizes a box and gives it a long line in one call, before the
// toolkit has laid the window out: the line is laid out once, measured and drawn from
// that one layout, not again as the box's width settles.
TEST_F(text_box_test, a_long_line_is_laid_out_once_when_the_box_settles)
{
    using text_box_test_detail::long_layouts;
    const struct {
        const char* name;
        const char* before; // run first, then the events are pumped
        const char* script;
    } cases[] = {
        {"text of a new box", "", "b = kept['b'] = text_box.new(host, True)\nb.size = size(500, 300)\nb.text = line\n"},
        {"change_text of a new box", "",
         "b = kept['b'] = text_box.new(host, True)\nb.size = size(500, 300)\nb.change_text(line)\n"},
        {"text of a settled box resized", "kept['b'] = text_box.new(host, True)\nkept['b'].size = size(300, 200)\n",
         "b = kept['b']\nb.size = size(560, 250)\nb.text = line\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(run(c.before).raised);
        pump_events(20);
        long_layouts = 0;
        const gui_script_result r = run(std::string("line = 'x' * 300000\n") + c.script + "print(b.text == line, end='')\n");
        ASSERT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "True");
        pump_events(40);
        EXPECT_EQ(long_layouts, 1);
        ASSERT_FALSE(run("kept['b'].delete()").raised);
        pump_events();
    }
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
