// Every member of every control class on a window that is gone raises the
// checked-access error, whichever way the window went: deleted by the script, or
// destroyed by its parent.
#include <wx/panel.h>

#include "python/gui/gui_script_test.h"

namespace pelarn::test {

// Checks what is left of a script control once its window no longer exists. Each row of the table
// at the end pairs the Python expression that makes a control with one statement that uses it. A
// test stores the control in kept['w'], gets rid of the window while the dictionary still holds
// the Python object, and lets expect_raises run the statement on that object. Both tests read the
// same table, so a new row is checked for both ways a window can go.
struct member_case {
    const char* make;
    const char* member;
};

// GoogleTest finds this overload through the namespace of member_case, so the two must stay
// together. Failures then name the row, as in "button.new(host, 'b') / w.id", where the default
// would print the bytes of the two pointers.
void PrintTo(const member_case& c, std::ostream* os) { *os << c.make << " / " << c.member; }

class destroyed_window_test : public gui_script_test, public ::testing::WithParamInterface<member_case> {
protected:
    // Needs kept['w'] to hold a control whose window is already gone. Both tests end here.
    void expect_raises()
    {
        // raised_by indents only the first line of its statement, so the later lines bring their
        // own four spaces to stay inside its try block. The import supplies the value types some
        // rows build, as in "w.color = color(1, 0, 0)"; a missing name would raise a NameError
        // instead of the expected error.
        const std::string raised = raised_by(std::string("from pelarn_api import color, uv, vector\n    w = kept['w']\n    ") + GetParam().member);
        const std::string suffix = "the real window of the proxy has been deleted!";
        EXPECT_EQ(raised.substr(0, 13), "RuntimeError:") << raised;
        // The unsigned subtraction below would wrap around for a text shorter than the suffix,
        // such as the empty one that comes back when nothing was raised, and substr would then
        // throw.
        ASSERT_GE(raised.size(), suffix.size()) << raised;
        EXPECT_EQ(raised.substr(raised.size() - suffix.size()), suffix);
        // Two things still answer on a dead window: is_alive is False and the hash is 0.
        EXPECT_EQ(value("kept['w'].is_alive, hash(kept['w'])"), "False 0");
    }
};

TEST_P(destroyed_window_test, raises_after_delete)
{
    // A failure while making or deleting the control stops the test here, so that it can't be
    // taken for the error the row is about.
    ASSERT_FALSE(run(std::string("from pelarn_api import *\nkept['w'] = ") + GetParam().make + "\nkept['w'].delete()").raised);
    expect_raises();
}

TEST_P(destroyed_window_test, raises_after_its_parent_is_destroyed)
{
    // The name host is rebound to a new panel before the row's expression runs, so the same
    // "button.new(host, 'b')" now puts its button inside that panel. The host of the fixture keeps
    // its place as the panel's parent.
    ASSERT_FALSE(run(std::string("from pelarn_api import *\nhost = panel.new(host)\nkept['parent'] = host\n"
                                 "kept['w'] = ") +
                     GetParam().make)
                     .raised);
    // The parent is a plain panel: the toolkit destroys it, not the script.
    wxWindow* parent = host_->GetChildren()[0];
    // The new panel is the only child of host_ in this test, hence index 0. Deleting a window
    // deletes its children too, so the control goes without any call from the script.
    delete parent;
    EXPECT_EQ(value("kept['parent'].is_alive"), "False");
    expect_raises();
}

// The rows cover reads, assignments, method calls and connections, and also the dead window used
// as the parent of a new control, as in "button.new(w, 'x')". A row's member has to be a single
// line of Python that names the control w, and its make expression has to build on host.
INSTANTIATE_TEST_SUITE_P(
    controls, destroyed_window_test,
    ::testing::Values(
        member_case{"panel.new(host)", "w.size"},
        member_case{"text_box.new(host)", "w.text"}, member_case{"text_box.new(host)", "w.text = 'a'"},
        member_case{"text_box.new(host)", "w.change_text('a')"},
        member_case{"text_box.new(host)", "w.connect_text_changed(print)"},
        member_case{"text_box.new(host)", "text_box.new(w)"},
        member_case{"button.new(host, 'b')", "w.label"}, member_case{"button.new(host, 'b')", "w.label = 'c'"},
        member_case{"button.new(host, 'b')", "w.id"}, member_case{"button.new(host, 'b')", "w.id = 3"},
        member_case{"button.new(host, 'b')", "w.set_default()"},
        member_case{"button.new(host, 'b')", "w.connect_clicked(print)"},
        member_case{"button.new(host, 'b')", "w.connect_size_changed(print)"},
        member_case{"button.new(host, 'b')", "button.new(w, 'x')"},
        member_case{"check_box.new(host, 'c')", "w.checked"},
        member_case{"check_box.new(host, 'c')", "w.checked = True"},
        member_case{"check_box.new(host, 'c')", "w.label"}, member_case{"check_box.new(host, 'c')", "w.label = 'd'"},
        member_case{"check_box.new(host, 'c')", "w.connect_checked(print)"},
        member_case{"check_box.new(host, 'c')", "check_box.new(w, 'x')"},
        member_case{"static_box.new(host, 's')", "w.label"},
        member_case{"static_box.new(host, 's')", "w.label = 't'"},
        member_case{"static_box.new(host, 's')", "w.border_sizes"},
        member_case{"static_box.new(host, 's')", "w.connect_size_changed(print)"},
        member_case{"static_text.new(host, 's')", "w.label"},
        member_case{"static_text.new(host, 's')", "w.label = 't'"},
        member_case{"static_text.new(host, 's')", "static_text.new(w, 'x')"},
        member_case{"progress_bar.new(host)", "w.value"}, member_case{"progress_bar.new(host)", "w.value = 1"},
        member_case{"progress_bar.new(host)", "w.range"}, member_case{"progress_bar.new(host)", "w.range = 5"},
        member_case{"progress_bar.new(host)", "w.pulse()"},
        member_case{"progress_bar.new(host)", "progress_bar.new(w)"},
        member_case{"color_box.new(host)", "w.color"},
        member_case{"color_box.new(host)", "w.color = color(1, 0, 0)"},
        member_case{"color_box.new(host)", "w.connect_color_changed(print)"},
        member_case{"color_box.new(host)", "color_box.new(w)"},
        member_case{"number_box.new(host)", "w.value"}, member_case{"number_box.new(host)", "w.value = 1"},
        member_case{"number_box.new(host)", "w.precision"}, member_case{"number_box.new(host)", "w.precision = 1"},
        member_case{"number_box.new(host)", "w.connect_value_changed(print)"},
        member_case{"number_box.new(host)", "number_box.new(w)"},
        member_case{"slider_number_box.new(host)", "w.value"},
        member_case{"slider_number_box.new(host)", "w.value = 1"},
        member_case{"slider_number_box.new(host)", "w.precision"},
        member_case{"slider_number_box.new(host)", "w.precision = 1"},
        member_case{"slider_number_box.new(host)", "w.slider_min"},
        member_case{"slider_number_box.new(host)", "w.slider_min = 1"},
        member_case{"slider_number_box.new(host)", "w.slider_max"},
        member_case{"slider_number_box.new(host)", "w.slider_max = 1"},
        member_case{"slider_number_box.new(host)", "w.connect_value_changed(print)"},
        member_case{"slider_number_box.new(host)", "slider_number_box.new(w)"},
        member_case{"uv_box.new(host)", "w.value"}, member_case{"uv_box.new(host)", "w.value = uv(0, 1)"},
        member_case{"uv_box.new(host)", "w.precision"}, member_case{"uv_box.new(host)", "w.precision = 1"},
        member_case{"uv_box.new(host)", "w.connect_value_changed(print)"},
        member_case{"uv_box.new(host)", "uv_box.new(w)"},
        member_case{"vector_box.new(host)", "w.value"},
        member_case{"vector_box.new(host)", "w.value = vector(0, 1, 2)"},
        member_case{"vector_box.new(host)", "w.connect_value_changed(print)"},
        member_case{"vector_box.new(host)", "vector_box.new(w)"}));

} // namespace pelarn::test
