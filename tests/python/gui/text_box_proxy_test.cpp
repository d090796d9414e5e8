// The script class `text_box`.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "python/gui/gui_script_test.h"
#include "python/gui/text_box_proxy.h"
#include "python/gui/toolkit_layout_count.h"
#include "python/gui/window_deletion.h"

namespace pelarn::test::text_box_test_detail {

int long_layouts = 0;

// A run of text the toolkit shaped at once: where it starts in its paragraph (bytes),
// its first character and its length (characters).
struct shaped_run {
    std::uint32_t start;
    std::uint32_t first;
    std::uint32_t length;
};
std::vector<shaped_run> shaped_runs;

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

// Pango shapes each run of a paragraph with one HarfBuzz call; the test program offers
// this function in place of HarfBuzz's, notes the run and hands the call on. Before
// shaping, the buffer holds one entry per character: its code point and its byte offset
// in the paragraph.
extern "C" void hb_shape(void* font, void* buffer, const void* features, unsigned int feature_count)
{
    using shape_call = void (*)(void*, void*, const void*, unsigned int);
    struct glyph_info {
        std::uint32_t codepoint, mask, cluster, var1, var2;
    };
    using infos_call = glyph_info* (*)(void*, unsigned int*);
    static const auto shape = reinterpret_cast<shape_call>(dlsym(RTLD_NEXT, "hb_shape"));
    static const auto infos = reinterpret_cast<infos_call>(dlsym(RTLD_DEFAULT, "hb_buffer_get_glyph_infos"));
    unsigned int length = 0;
    const glyph_info* info = infos(buffer, &length);
    if (length > 0)
        pelarn::test::text_box_test_detail::shaped_runs.push_back({info[0].cluster, info[0].codepoint, length});
    shape(font, buffer, features, feature_count);
}

namespace pelarn::test {

using text_box_test = gui_script_test;
using py::gui::py_text_box;

namespace {

// The code point of the UTF-8 character starting at `at` (0 inside a character).
std::uint32_t code_point_at(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    const std::uint32_t lead = byte(at);
    if (lead < 0x80)
        return lead;
    if ((lead & 0xe0) == 0xc0 && at + 1 < text.size())
        return (lead & 0x1f) << 6 | (byte(at + 1) & 0x3f);
    if ((lead & 0xf0) == 0xe0 && at + 2 < text.size())
        return (lead & 0x0f) << 12 | (byte(at + 1) & 0x3f) << 6 | (byte(at + 2) & 0x3f);
    if ((lead & 0xf8) == 0xf0 && at + 3 < text.size())
        return (lead & 0x07) << 18 | (byte(at + 1) & 0x3f) << 12 | (byte(at + 2) & 0x3f) << 6 | (byte(at + 3) & 0x3f);
    return 0;
}

} // namespace

TEST_F(text_box_test, new_makes_a_single_line_box_18_pixels_high_or_a_multi_line_box)
{
    const gui_script_result r = run("a = text_box.new(host)\nb = text_box.new(host, True)\n"
                                    "c = text_box.new(parent=host, multiline=True)\nprint(a.size.height, end='')");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "18");
    py_text_box* single = child<py_text_box>(0);
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->IsMultiLine());
    EXPECT_EQ(single->GetName(), wxT("text"));
    EXPECT_TRUE(single->GetValue().empty());
    EXPECT_EQ(single->GetSize().y, 18);
    // A multi-line box's scroll bars need more than 18 pixels: it gets what they need.
    for (std::size_t i : {1u, 2u}) {
        py_text_box* multi = child<py_text_box>(i);
        EXPECT_TRUE(multi->IsMultiLine());
        EXPECT_GE(multi->GetSize().y, 18);
        EXPECT_GE(multi->GetSize().y, py::gui::toolkit_least_size(*multi).y);
    }
}

// A sizer lays a multi-line box out at the height the box takes: the window after it
// starts below it, not on top of it.
TEST_F(text_box_test, a_sizer_puts_the_next_window_below_a_multi_line_box)
{
    const gui_script_result r = run("s = box_sizer.new(orientation.vertical)\n"
                                    "kept['m'] = text_box.new(host, True)\nkept['c'] = check_box.new(host, 'below')\n"
                                    "s.add(kept['m'])\ns.add(kept['c'])\nhost.set_sizer(s)\n"
                                    "print(kept['c'].pos.y - kept['m'].pos.y - kept['m'].size.height, end='')");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_GE(std::stoi(r.out), 0);
}

// The toolkit's one-line field keeps at most 65,534 bytes of UTF-8 and would cut a
// longer text silently: such a text is refused by both ways of setting it, the box
// keeps its text and no handler runs. A multi-line box takes it.
TEST_F(text_box_test, a_single_line_box_refuses_a_text_longer_than_it_holds)
{
    ASSERT_FALSE(run("kept['b'] = text_box.new(host)\nkept['m'] = text_box.new(host, True)\n"
                     "kept['calls'] = []\nkept['b'].connect_text_changed(lambda t: kept['calls'].append(len(t.text)))\n"
                     "kept['b'].text = 'before'")
                     .raised);
    const struct {
        const char* text; // a Python expression
        bool held;
    } cases[] = {
        {"'x' * 65534", true},
        {"'x' * 65535", false},
        {"'\\u00e9' * 32767", true},
        {"'\\u00e9' * 32768", false},
    };
    for (const auto& c : cases) {
        for (const char* setter : {"b.text = s", "b.change_text(s)"}) {
            SCOPED_TRACE(std::string(c.text) + ", " + setter);
            ASSERT_FALSE(run("kept['b'].change_text('before')\nkept['calls'].clear()").raised);
            const gui_script_result r = run(std::string("b = kept['b']\ns = ") + c.text +
                                            "\ntry:\n    " + setter +
                                            "\nexcept ValueError as e:\n    print(str(e).split(': ')[-1])\n"
                                            "print(b.text == s, b.text == 'before', kept['calls'] == [len(s)], end='')\n");
            ASSERT_FALSE(r.raised) << r.err;
            const bool announced = std::string(setter).find("b.text") == 0;
            if (c.held)
                EXPECT_EQ(r.out, std::string("True False ") + (announced ? "True" : "False"));
            else
                EXPECT_EQ(r.out, "a single-line text box holds at most 65534 bytes of UTF-8 text\nFalse True False");
        }
    }
    const gui_script_result r = run("s = 'x' * 70000\nkept['m'].change_text(s)\nprint(kept['m'].text == s, end='')");
    EXPECT_EQ(r.out, "True") << r.err;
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

// A line of a mebibyte or more is shaped in pieces of at most 64 KiB (one run took
// arrays of tens of megabytes, fresh each time): a piece ends after a blank, or between
// two ASCII characters, never before a combining mark; a line with neither, and a
// shorter line, is shaped whole. The text, the handlers, the cursor and the single
// layout are as with the toolkit's own set-text.
TEST_F(text_box_test, a_long_line_is_shaped_in_pieces_cut_where_shaping_does_not_join)
{
    using text_box_test_detail::shaped_runs;
    const struct {
        const char* name;
        const char* line; // a Python expression
        bool whole;       // shaped as one run
        bool at_blanks;   // pieces end after blanks only
    } cases[] = {
        {"no blank", "'x' * 1100000", false, false},
        {"words", "'pieces of text ' * 70000", false, true},
        {"combining marks", "'ab\\u0301' * 300000", false, false},
        {"no ASCII, no blank", "'\\u0628\\u0627\\u0644' * 200000", true, false},
        {"shorter than a mebibyte", "'x' * 1000000", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(run("kept['b'] = text_box.new(host, True)\nkept['b'].size = size(500, 300)\n"
                         "kept['calls'] = []\nkept['b'].connect_text_changed(lambda t: kept['calls'].append(t.text))")
                         .raised);
        pump_events(20);
        shaped_runs.clear();
        text_box_test_detail::long_layouts = 0;
        const gui_script_result r = run(std::string("line = ") + c.line +
                                        "\nb = kept['b']\nb.text = line\nb.text = line\nb.change_text(line)\n"
                                        "print(b.text == line, kept['calls'] == [line, line], end='')\n");
        ASSERT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, "True True");
        EXPECT_EQ(child<py_text_box>()->GetInsertionPoint(), 0);
        pump_events(20);
        // Laid out once, measured and drawn from that layout; the same text again changes nothing.
        EXPECT_EQ(text_box_test_detail::long_layouts, 1);
        const wxString value = child<py_text_box>()->GetValue();
        const wxScopedCharBuffer utf8 = value.utf8_str();
        const std::string text(utf8.data(), utf8.length());
        // The runs of the line: those starting where a character of the line starts
        // with that character.
        std::uint32_t longest = 0;
        int cuts = 0;
        for (const auto& run : shaped_runs) {
            if (run.start >= text.size() || run.first != code_point_at(text, run.start))
                continue;
            longest = std::max(longest, run.length);
            if (run.start == 0)
                continue;
            ++cuts;
            const char before = text[run.start - 1];
            const bool after_blank = before == ' ';
            const bool between_ascii = static_cast<unsigned char>(before) < 0x80 &&
                                       static_cast<unsigned char>(text[run.start]) < 0x80;
            EXPECT_TRUE(after_blank || (between_ascii && !c.at_blanks)) << "a piece starts at byte " << run.start;
        }
        if (c.whole) {
            EXPECT_EQ(cuts, 0);
            EXPECT_GE(longest, 600000u);
        } else {
            EXPECT_GT(cuts, 0);
            EXPECT_LE(longest, 65536u);
        }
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
