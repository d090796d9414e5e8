// The script classes `color_box`, `number_box`, `slider_number_box`, `uv_box` and
// `vector_box`.
#include "python/gui/color_box_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/number_box_proxy.h"
#include "python/gui/slider_number_box_proxy.h"
#include "python/gui/uv_box_proxy.h"
#include "python/gui/vector_box_proxy.h"

namespace pelarn::test {

using value_boxes_test = gui_script_test;
namespace gui = py::gui;

// The value is cut to two places as it is assigned, so 1.23456 is held as about 1.23 and the later
// precision of 3 shows 1.230, not 1.235: digits once dropped do not return. Of the four
// assignments made after connecting, the first has given one call by the second print, and the
// other three add two more.
TEST_F(value_boxes_test, a_number_box_writes_with_its_places_and_reports_every_assignment)
{
    const gui_script_result r = run("from pelarn_api import *\n"
                                    "b = number_box.new(host)\n"
                                    "calls = []\n"
                                    "b.connect_value_changed(lambda x: calls.append((type(x).__name__, x == b, round(x.value, 4))))\n"
                                    "print(b.value, b.precision, end=' ')\n"
                                    "b.value = 1.23456\n"
                                    "print(abs(b.value - 1.23) < 1e-6, len(calls), end=' ')\n"
                                    "b.value = 1.23456\n"
                                    "b.precision = 3\n"
                                    "b.precision = 3\n"
                                    "print(calls, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "0.0 2 True 1 [('number_box', True, 1.23), ('number_box', True, 1.23), ('number_box', True, 1.23)]");
    gui::py_number_box* box = child<gui::py_number_box>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), wxT("1.230"));
    EXPECT_EQ(box->GetSize().x, 60);
    // GTK3 clips the text of a field lower than its best height.
    EXPECT_EQ(box->GetSize().y, box->GetBestSize().y);
}

// A refused number has to raise ValueError and leave the box as it was, so the boxes are read back
// after the whole row of bad statements.
TEST_F(value_boxes_test, decimal_places_and_values_are_checked_before_the_field_sees_them)
{
    ASSERT_FALSE(run("kept['b'] = number_box.new(host)\nkept['s'] = slider_number_box.new(host)\n"
                     "kept['u'] = uv_box.new(host)")
                     .raised);
    // A precision of 16 is one above the highest that is accepted further down, and 1e300 is a
    // finite Python number that is too large for a C++ float.
    for (const char* statement : {"kept['b'].precision = 10**9", "kept['b'].precision = -1", "kept['b'].precision = 16",
                                  "kept['s'].precision = 99", "kept['u'].precision = -3", "kept['b'].value = float('nan')",
                                  "kept['b'].value = float('inf')", "kept['b'].value = 1e300",
                                  "kept['s'].slider_max = float('inf')"}) {
        EXPECT_EQ(raised_by(statement).substr(0, 11), "ValueError:") << statement;
    }
    // These are the values the boxes start with: two places for the number and slider boxes, three
    // for the uv box.
    EXPECT_EQ(value("kept['b'].precision, kept['s'].precision, kept['u'].precision, kept['b'].value"), "2 2 3 0.0");
    ASSERT_FALSE(run("kept['b'].precision = 15").raised);
    EXPECT_EQ(value("kept['b'].precision"), "15");
}

// Assigning a whole uv or vector writes the fields one after another, and each write calls the
// handlers, so a handler can see a half-written value: (0.5, 0.0) after u, then (0.5, 0.25) after
// v. Precision 1 writes both fields again: u reports while v still reads 0.25, then v reports 0.2,
// the tie going to the even digit.
TEST_F(value_boxes_test, a_uv_box_reports_each_field_and_a_vector_box_three_times)
{
    const gui_script_result r = run("from pelarn_api import uv, vector\n"
                                    "u = uv_box.new(host)\n"
                                    "calls = []\n"
                                    "u.connect_value_changed(lambda x: calls.append((type(x).__name__, round(x.value.u, 4), round(x.value.v, 4))))\n"
                                    "u.value = uv(0.5, 0.25)\n"
                                    "v = vector_box.new(host, horizontal=False)\n"
                                    "v.connect_value_changed(lambda x: calls.append((type(x).__name__, x.value.x, x.value.y, x.value.z)))\n"
                                    "v.value = vector(1, 2, 3)\n"
                                    "u.precision = 1\n"
                                    "print(calls, u.precision, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out,
              "[('uv_box', 0.5, 0.0), ('uv_box', 0.5, 0.25), ('vector_box', 1.0, 0.0, 0.0), "
              "('vector_box', 1.0, 2.0, 0.0), ('vector_box', 1.0, 2.0, 3.0), ('uv_box', 0.5, 0.25), "
              "('uv_box', 0.5, 0.2)] 1");
}

TEST_F(value_boxes_test, horizontal_false_stacks_the_fields)
{
    ASSERT_FALSE(run("uv_box.new(host)\nuv_box.new(host, False)\nvector_box.new(parent=host, horizontal=False)").raised);
    for (std::size_t i = 0; i < 3; ++i) {
        // The host keeps its children in the order they were made, so index 0 is the box with the
        // default layout and 1 and 2 are the stacked ones.
        wxWindow* box = host_->GetChildren()[i];
        std::vector<wxWindow*> fields;
        // A box may hold children other than its fields, so only the number fields are collected,
        // still in order.
        for (wxWindow* c : box->GetChildren())
            if (dynamic_cast<number_box*>(c)) fields.push_back(c);
        // This has to stop the test, because fields[1] is read next.
        ASSERT_GE(fields.size(), 2u) << i;
        const bool stacked = fields[1]->GetPosition().y > fields[0]->GetPosition().y;
        EXPECT_EQ(stacked, i != 0) << i;
        EXPECT_EQ(static_cast<number_box*>(fields[0])->GetValue(), wxT("0.000")) << i;
    }
    // The index counts all children of the host, not those of the class asked for: the only vector
    // box is found at 2.
    EXPECT_EQ(child<gui::py_uv_box>(0)->GetName(), wxT("uv_box"));
    EXPECT_EQ(child<gui::py_vector_box>(2)->GetName(), wxT("vector_box"));
}

// The box starts white, so assigning color(1, 1, 1) changes nothing and calls nobody. The second
// colour gives the one call, with its red of 2 already limited to 1.0.
TEST_F(value_boxes_test, a_color_box_reports_new_colours_only)
{
    const gui_script_result r = run("from pelarn_api import color\n"
                                    "c = color_box.new(host)\n"
                                    "calls = []\n"
                                    "c.connect_color_changed(lambda x: calls.append((type(x).__name__, x.color.r)))\n"
                                    "print(c.color.r, c.color.g, c.color.b, end=' ')\n"
                                    "c.color = color(1, 1, 1)\n"
                                    "c.color = color(2, 0, 0.5)\n"
                                    "print(calls, round(c.color.b, 2), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "1.0 1.0 1.0 [('color_box', 1.0)] 0.5");
    gui::py_color_box* box = child<gui::py_color_box>();
    EXPECT_EQ(box->GetName(), wxT("color_box"));
    EXPECT_TRUE(box->HasFlag(wxSIMPLE_BORDER));
    // Channels are cut, not rounded, to bytes: a blue of 0.5 gives 127.5 and so 127. Read back as
    // 127 / 255 it would be 0.498, which the script's rounding to two places also prints as 0.5.
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(255, 0, 127));
}

// The handler is connected before the ends are moved, so a call made for either end would show up
// in the list ahead of 0.75.
TEST_F(value_boxes_test, a_slider_number_box_reports_values_but_not_its_slider_ends)
{
    const gui_script_result r = run("s = slider_number_box.new(host)\n"
                                    "calls = []\n"
                                    "s.connect_value_changed(lambda x: calls.append((type(x).__name__, round(x.value, 2))))\n"
                                    "print(s.slider_min, s.slider_max, s.precision, end=' ')\n"
                                    "s.slider_min = -1\n"
                                    "s.slider_max = 3\n"
                                    "s.value = 0.75\n"
                                    "print(calls, s.slider_min, s.slider_max, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "0.0 1.0 2 [('slider_number_box', 0.75)] -1.0 3.0");
}

TEST_F(value_boxes_test, window_events_of_value_boxes_carry_their_own_class)
{
    // The added 11 and 3 make each new size differ from the old one, so that there is a change to
    // report. The set folds repeated events of one box together, and sorting makes the printed
    // order independent of the order of the loop.
    const gui_script_result r = run("seen = []\n"
                                    "for make in (vector_box.new, number_box.new, color_box.new, uv_box.new, "
                                    "slider_number_box.new):\n"
                                    "    b = make(host)\n"
                                    "    b.connect_size_changed(lambda x: seen.append(type(x).__name__))\n"
                                    "    b.size = size(b.size.width + 11, b.size.height + 3)\n"
                                    "print(sorted(set(seen)), end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "['color_box', 'number_box', 'slider_number_box', 'uv_box', 'vector_box']");
}

TEST_F(value_boxes_test, a_typed_number_runs_the_handlers_when_committed)
{
    ASSERT_FALSE(run("kept['b'] = number_box.new(host)\nkept['seen'] = []\n"
                     "kept['b'].connect_value_changed(lambda x: kept['seen'].append(x.value))")
                     .raised);
    gui::py_number_box* box = child<gui::py_number_box>();
    // ChangeValue sets the text without sending a text event, so the handler call checked below
    // can come only from the Enter key.
    box->ChangeValue(wxT("2.5"));
    // Enter commits the field.
    wxKeyEvent enter(wxEVT_CHAR);
    // wxKeyEvent has no setters for its key, so the public fields are filled in directly, both the
    // key code and the character.
    enter.m_keyCode = WXK_RETURN;
    enter.m_uniChar = WXK_RETURN;
    // HandleWindowEvent does not fill in the sender, so the event has to name the box itself.
    enter.SetEventObject(box);
    box->HandleWindowEvent(enter);
    EXPECT_EQ(value("kept['seen']"), "[2.5]");
}

} // namespace pelarn::test
