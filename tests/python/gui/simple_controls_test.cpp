// The script classes `button`, `check_box`, `static_box`, `static_text` and
// `progress_bar`.
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "python/gui/button_proxy.h"
#include "python/gui/check_box_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/window_deletion.h"
#include "python/script_integer_caster.h"

namespace pelarn::test {

using simple_controls_test = gui_script_test;
using py::gui::py_button;
using py::gui::py_check_box;

namespace simple_controls_test_detail {

// A click as the toolkit delivers it.
void click(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    // A hand-made event carries no state, so the box's current value is copied in. The event does
    // not toggle the box: a test sets the value first, then calls this.
    if (type == wxEVT_CHECKBOX) event.SetInt(static_cast<wxCheckBox*>(control)->GetValue() ? 1 : 0);
    control->ProcessWindowEvent(event);
}

} // namespace simple_controls_test_detail

using simple_controls_test_detail::click;

TEST_F(simple_controls_test, a_button_gets_a_fresh_id_its_label_and_reports_clicks)
{
    // The script checks for a negative id because the toolkit draws its automatic ids from the
    // negative range. The handler records whether it was given an object equal to the one the
    // script made.
    const gui_script_result r = run("b = button.new(host, 'Go')\n"
                                    "kept['b'] = b\n"
                                    "kept['calls'] = []\n"
                                    "b.connect_clicked(lambda x: kept['calls'].append((type(x).__name__, x == b, x.label)))\n"
                                    "print(b.id < 0, b.label, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True Go");
    py_button* button = child<py_button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), wxT("button"));
    click(button, wxEVT_BUTTON);
    EXPECT_EQ(value("kept['calls']"), "[('button', True, 'Go')]");
    // The label and id are changed through the proxy and then read from the C++ control, which
    // shows that the assignments reach the real button.
    ASSERT_FALSE(run("kept['b'].label = 'Stop'\nkept['b'].id = 42\nkept['b'].set_default()").raised);
    EXPECT_EQ(button->GetLabel(), wxT("Stop"));
    EXPECT_EQ(button->GetId(), 42);
    EXPECT_EQ(value("button.new(parent=host, label='k', id=7).id"), "7");
}

// OK and Cancel clicks go on to the toolkit after the handlers (a dialog ends its
// modal run with them); other clicks stop at the button.
class button_modal_test : public gui_script_test, public ::testing::WithParamInterface<int> {
};

// With wxID_OK the click itself ends the modal run, so ShowModal returns wxID_OK. With 77 the
// dialog is still modal after the click, and the queued code ends it with wxID_APPLY. The handler
// count is 1 in both cases.
TEST_P(button_modal_test, only_ok_and_cancel_end_a_modal_dialog)
{
    namespace pb = pybind11;
    auto* dialog = new wxDialog(frame_, wxID_ANY, wxT("script dialog"));
    {
        // Creating and storing Python objects from C++ needs the interpreter lock. The block
        // limits the lock to this one assignment, so it is released before the script below runs.
        pb::gil_scoped_acquire gil;
        pb::module_::import("__main__").attr("kept")["dialog"] = pb::cast(py::gui::window_proxy(dialog));
    }
    ASSERT_FALSE(run("kept['calls'] = 0\n"
                     "b = button.new(kept['dialog'], 'press', " + std::to_string(GetParam()) + ")\n"
                     "b.connect_clicked(lambda x: kept.__setitem__('calls', kept['calls'] + 1))")
                     .raised);
    // The script's button is the first child of the otherwise empty dialog.
    auto* button = dynamic_cast<py_button*>(dialog->GetChildren()[0]);
    ASSERT_NE(button, nullptr);
    bool still_open = false;
    // ShowModal blocks, so the click is queued beforehand and runs inside the modal loop.
    // Capturing the locals by reference works because the queued code runs before ShowModal
    // returns.
    dialog->CallAfter([&] {
        click(button, wxEVT_BUTTON);
        pump_events(3);
        still_open = dialog->IsModal();
        // Without this, a dialog that the click did not close would keep the test waiting in
        // ShowModal. wxID_APPLY is none of the tested ids, so the result tells the two ways of
        // ending apart.
        if (still_open) dialog->EndModal(wxID_APPLY);
    });
    const int result = dialog->ShowModal();
    const bool ends = GetParam() == wxID_OK || GetParam() == wxID_CANCEL;
    EXPECT_EQ(result, ends ? GetParam() : wxID_APPLY);
    EXPECT_EQ(still_open, !ends);
    EXPECT_EQ(value("kept['calls']"), "1");
    dialog->Destroy();
}

// The value 77 takes the place of any id that is neither OK nor Cancel.
INSTANTIATE_TEST_SUITE_P(ids, button_modal_test, ::testing::Values(wxID_OK, wxID_CANCEL, 77));

TEST_F(simple_controls_test, a_check_box_reports_user_clicks_but_not_assignments)
{
    const gui_script_result r = run("c = check_box.new(host, 'Snap')\n"
                                    "kept['c'] = c\n"
                                    "kept['calls'] = []\n"
                                    "c.connect_checked(lambda x: kept['calls'].append((x == c, x.checked)))\n"
                                    "c.checked = True\n"
                                    "c.checked = False\n"
                                    "print(c.label, c.checked, kept['calls'], end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "Snap False []");
    py_check_box* box = child<py_check_box>();
    EXPECT_EQ(box->GetName(), wxT("check"));
    // SetValue changes the box without sending an event, so the event is sent separately. Together
    // they imitate a user's click, and the handler sees the new state, True.
    box->SetValue(true);
    click(box, wxEVT_CHECKBOX);
    EXPECT_EQ(value("kept['calls']"), "[(True, True)]");
    ASSERT_FALSE(run("kept['c'].label = 'Grid'").raised);
    EXPECT_EQ(box->GetLabel(), wxT("Grid"));
}

TEST_F(simple_controls_test, static_box_and_text_show_their_labels)
{
    // The labels are printed before they are changed, so the output proves the constructor
    // arguments and the checks on the C++ controls prove the later assignments.
    const gui_script_result r = run("s = static_box.new(host, 'Group')\n"
                                    "t = static_text.new(host, 'Hello')\n"
                                    "sizes = s.border_sizes\n"
                                    "print(type(sizes).__name__, len(sizes), all(type(v) is int for v in sizes), "
                                    "sizes[0] >= sizes[1], s.label, t.label, isinstance(t, window), end=' ')\n"
                                    "s.label = 'Other'\n"
                                    "t.label = 'World'\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "tuple 2 True True Group Hello True ");
    auto* box = child<wxStaticBox>(0);
    // The index counts the host's children in the order they were made, not those of the requested
    // type: the text is child 1 although it is the only static text.
    auto* text = child<wxStaticText>(1);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(box->GetName(), wxT("groupBox"));
    EXPECT_EQ(box->GetLabel(), wxT("Other"));
    EXPECT_EQ(text->GetName(), wxT("staticText"));
    EXPECT_EQ(text->GetLabel(), wxT("World"));
}

// The bar starts with range 100 and value 0. After the value is set to 100, lowering the range to
// 40 pulls the value down to 40. Then 41, -1 and a range of 0 are each refused with a ValueError,
// one "refused" apiece.
TEST_F(simple_controls_test, a_progress_bar_keeps_its_value_within_its_range)
{
    const gui_script_result r = run("p = progress_bar.new(host)\n"
                                    "v = progress_bar.new(host, horizontal=False)\n"
                                    "print(p.range, p.value, end=' ')\n"
                                    "p.value = 100\n"
                                    "p.range = 40\n"
                                    "print(p.value, p.range, end=' ')\n"
                                    "for bad in ('p.value = 41', 'p.value = -1', 'p.range = 0'):\n"
                                    "    try:\n"
                                    "        exec(bad)\n"
                                    "    except ValueError:\n"
                                    "        print('refused', end=' ')\n"
                                    "p.pulse()\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "100 0 40 40 refused refused refused ");
    auto* horizontal = child<wxGauge>(0);
    auto* vertical = child<wxGauge>(1);
    EXPECT_FALSE(horizontal->IsVertical());
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(horizontal->GetName(), wxT("gauge"));
    // The range is still 40 after the refused assignment of 0 and after the pulse.
    EXPECT_EQ(horizontal->GetRange(), 40);
}

TEST_F(simple_controls_test, plain_controls_have_no_window_events)
{
    for (const char* make : {"static_box.new(host, 'a')", "static_text.new(host, 'a')", "progress_bar.new(host)"}) {
        // The control itself is made without trouble; it is the connect call chained to it that
        // raises.
        const std::string raised = raised_by(std::string(make) + ".connect_size_changed(print)");
        EXPECT_EQ(raised.substr(0, 10), "TypeError:") << make << ": " << raised;
    }
    EXPECT_EQ(raised_by("button.new(None, 'x')").substr(0, 10), "TypeError:");
    // The parent keyword that button.new accepts is a TypeError for check_box.new, so the two
    // factories do not share their argument names.
    EXPECT_EQ(raised_by("check_box.new(parent=host, label='x')").substr(0, 10), "TypeError:");
}

TEST_F(simple_controls_test, a_button_resized_by_a_script_reports_its_size)
{
    // Only the last report is printed, so the test holds even if making or resizing the button
    // reports more than once. The handler gets an object of type button, not a plain window.
    const gui_script_result r = run("b = button.new(host, 'size me')\n"
                                    "seen = []\n"
                                    "b.connect_size_changed(lambda x: seen.append((type(x).__name__, x.size.width)))\n"
                                    "b.size = size(150, 40)\n"
                                    "print(seen[-1], end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "('button', 150)");
}

} // namespace pelarn::test
