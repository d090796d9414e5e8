// The window base as scripts see it: the members of `window`, the window events,
// their connections, deletion and the end of accessors. A small script window of
// the tests' own ("probe_window", a panel with one extra signal that C++ fires)
// stands for the controls, so the base is tested apart from any control.
#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/panel_proxy.h"
#include "python/gui/py_window.h"
#include "python/gui/window_deletion.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_binding.h"
#include "python/script_integer_caster.h"
#include "support/test_helpers.h"
#include "util/toolkit_symbol.h"

namespace pelarn::test {

namespace window_base_test_detail {

namespace pb = pybind11;

// The signal is a public member so that the script binding can connect to it, and poke lets a test
// fire it at a chosen moment, without any toolkit event. The window passes itself to fire, which
// is how a handler receives the window it was connected on.
class probe_window : public py::gui::py_window<wxPanel> {
public:
    py::gui::window_signal poked;
    void poke() { fire(poked, this); }
};

// It adds no behaviour to the base proxy. It has to be a type of its own because a script class is
// bound to one C++ type, and the tests check that handlers receive an object whose class is named
// probe_window.
class probe_proxy : public py::gui::window_proxy {
public:
    explicit probe_proxy(wxWindow* window) : window_proxy(window) {}
};

void export_probe_window(pb::module_& m)
{
    namespace gui = py::gui;
    // The row ties the C++ window class to its proxy class; window_to_python has to give a
    // probe_window for such a window, not a panel, although the class derives from wxPanel.
    gui::add_window_row(&gui::script_window_row<probe_window, probe_proxy>);
    py::script_class<probe_proxy, gui::window_proxy>(m, "probe_window")
        .def_static("new",
                    [](const gui::window_proxy& parent) {
                        // The parent is resolved before anything is allocated: if its window was
                        // deleted, this raises and no half-made window is left behind.
                        wxWindow* parent_window = parent.real_window();
                        // The window is built in two steps, and from Create on the parent window
                        // owns it; the proxy returned to the script does not. Tests below count on
                        // the position (10, 10) and the size 40x30 given here.
                        auto* window = new probe_window;
                        window->Create(parent_window, wxID_ANY, wxPoint(10, 10), wxSize(40, 30));
                        return probe_proxy(window);
                    })
        .def("connect_poked", [](const probe_proxy& self, const pb::object& handler) {
            // On a deleted window this raises, so a handler can be connected only while the window
            // is alive. The window is passed on beside the signal because a connection belongs to
            // it: once the window is deleted, the connection reads as not connected.
            auto* window = self.real_window_as<probe_window>();
            return gui::connect_window_handler(window->poked, handler, window);
        });
}

// pybind11 needs a base class to be registered before the classes derived from it, so this
// registrar takes a place after that of the window base.
PELARN_SCRIPT_REGISTRAR(gui_api, py::gui_order::window + 50, export_probe_window)

} // namespace window_base_test_detail

using window_base_test_detail::probe_window;

// What the toolkit prints on standard error when it is misused: none of it.
void expect_no_toolkit_message(const std::string& printed)
{
    // Each word is searched for anywhere in the captured text, and the whole text is printed on a
    // failure, so the complaint itself can be read in the test log. Empty output passes.
    for (const char* toolkit : {"Gtk-", "GLib-", "CRITICAL", "WARNING"})
        EXPECT_EQ(printed.find(toolkit), std::string::npos) << printed;
}

class window_base_test : public gui_script_test {
protected:
    // Makes kept['w'], a probe window in the host.
    probe_window* make_probe()
    {
        const gui_script_result r = run("kept['w'] = probe_window.new(host)");
        // An ASSERT macro cannot be used in a function that returns a value, so a failed script is
        // only recorded here and the caller may receive null.
        EXPECT_FALSE(r.raised) << r.err;
        return child<probe_window>();
    }
};

// A -1 in a size or a position leaves that side as it is: (7, 9) followed by (-1, 12) gives (7,
// 12), and (50, 20) followed by (-1, 25) gives (50, 25). The probe has no border, so its client
// area equals its full size.
TEST_F(window_base_test, size_and_position_members_change_the_window)
{
    probe_window* w = make_probe();
    ASSERT_NE(w, nullptr);
    const gui_script_result r = run("w = kept['w']\n"
                                    "w.size = size(50, 20)\n"
                                    "w.pos = point(7, 9)\n"
                                    "w.pos = point(-1, 12)\n"
                                    "w.size = size(-1, 25)\n"
                                    "print(w.size, w.pos, w.client_size, w.client_rect, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "(50, 25) (7, 12) (50, 25) (0, 0, 50, 25)");
    EXPECT_EQ(w->GetPosition(), wxPoint(7, 12));
    EXPECT_EQ(w->GetSize(), wxSize(50, 25));
}

// The state is read twice, from the toolkit window and through the script members, so a member
// that merely remembered what was assigned would not pass.
TEST_F(window_base_test, state_members_reach_the_toolkit)
{
    probe_window* w = make_probe();
    ASSERT_FALSE(run("w = kept['w']\nw.enabled = False\nw.shown = False\nw.min_size = size(33, 11)").raised);
    EXPECT_FALSE(w->IsEnabled());
    EXPECT_FALSE(w->IsShown());
    EXPECT_EQ(w->GetMinSize(), wxSize(33, 11));
    EXPECT_EQ(value("kept['w'].enabled, kept['w'].shown, kept['w'].min_size"), "False False (33, 11)");
}

TEST_F(window_base_test, fit_without_children_and_center_along_one_axis)
{
    probe_window* w = make_probe();
    // The host gets a fixed size first, since the centred position is worked out from its client
    // width: at a client width of 400 the 40 wide probe lands at x = 180. Its y stays at the 10 it
    // was made with.
    host_->SetSize(400, 300);
    ASSERT_FALSE(run("kept['w'].fit()").raised);
    EXPECT_EQ(w->GetSize(), wxSize(40, 30));
    ASSERT_FALSE(run("kept['w'].center(orientation.horizontal)").raised);
    EXPECT_EQ(w->GetPosition(), wxPoint((host_->GetClientSize().x - 40) / 2, 10));
    // The argument has to be an orientation value; a plain integer is not converted to one.
    EXPECT_EQ(raised_by("kept['w'].center(4)").substr(0, 9), "TypeError");
}

// The toolkit's Fit shrinks a window without children to the window's own best size;
// `fit` leaves such a window as it is, and still fits one that has children.
TEST_F(window_base_test, fit_changes_only_a_window_with_children)
{
    // The first three windows have no children and must keep 150x60. The last holds a button, and
    // its fitted size depends on the theme, so the script prints False for any size other than
    // 150x60 instead of naming one.
    const struct {
        const char* make;
        const char* fitted; // the size after `fit`
    } cases[] = {
        {"w = button.new(host, 'b')", "(150, 60)"},
        {"w = static_text.new(host, 'text')", "(150, 60)"},
        {"w = panel.new(host)", "(150, 60)"},
        {"w = panel.new(host)\nbutton.new(w, 'b')", "False"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        // Each window is deleted at the end of its script, so the cases do not pile up in the
        // host.
        const gui_script_result r = run(std::string(c.make) +
                                        "\nw.size = size(150, 60)\nw.fit()\n"
                                        "print(w.size if w.size == size(150, 60) else False, end='')\nw.delete()");
        ASSERT_FALSE(r.raised) << r.err;
        EXPECT_EQ(r.out, c.fitted);
    }
}

// A tree or a list at its default size, and a notebook whose tabs came after it was
// sized, are smaller than their scroll bars or tabs need; shown in a dialog, they made
// the toolkit print criticals and warnings. Every script window reaches the toolkit
// at least at the size it lays out at: showing such a dialog prints nothing.
TEST_F(window_base_test, a_dialog_of_controls_at_their_default_sizes_shows_without_toolkit_complaints)
{
    // The capture has to start before the dialog is made, because the toolkit may complain at any
    // point from creation to destruction.
    stderr_capture captured;
    const gui_script_result r = run("d = kept['d'] = dialog.new()\n"
                                    "tree_ctrl.new(d).add_root('root')\n"
                                    "list_box.new(d, ['one', 'two']).pos = point(60, 0)\n"
                                    "text_box.new(d).pos = point(120, 0)\n"
                                    "text_box.new(d, True).pos = point(120, 40)\n"
                                    "n = notebook.new(d)\n"
                                    "n.pos = point(0, 110)\n"
                                    "n.add_page(panel.new(n), 'first page')\n"
                                    "n.add_page(panel.new(n), 'second page')\n"
                                    "n.set_page_text(1, 'the second page, renamed')\n"
                                    "d.size = size(420, 260)\n"
                                    "d.shown = True\n");
    ASSERT_FALSE(r.raised) << r.err;
    // A new top-level window is appended to the toolkit's list, so the dialog the script has just
    // made is the last entry.
    auto* dialog = dynamic_cast<wxDialog*>(wxTopLevelWindows.GetLast()->GetData());
    ASSERT_NE(dialog, nullptr);
    pump_until([dialog] { return dialog->IsShownOnScreen(); });
    // Being shown is not the end of the layout work; the extra rounds let late messages reach the
    // capture before the sizes are checked.
    pump_events(10);
    for (wxWindow* control : dialog->GetChildren()) {
        // The printed messages depend on the toolkit, so the sizes are also checked directly: no
        // control may be smaller than the toolkit's least size for it.
        const wxSize least = py::gui::toolkit_least_size(*control);
        EXPECT_GE(control->GetSize().x, least.x) << control->GetName();
        EXPECT_GE(control->GetSize().y, least.y) << control->GetName();
    }
    ASSERT_FALSE(run("kept['d'].delete()").raised);
    // The dialog is destroyed while the capture is still running, so complaints made during its
    // destruction count as well.
    pump_events();
    expect_no_toolkit_message(captured.text());
}

// The lines of `text`, each indented by `spaces` and ended by a newline.
std::string indented(const std::string& text, int spaces)
{
    // The result is pasted into the body of a Python block, so every line needs the same indent.
    // For "a\nb" the first pass takes "a" and moves start to 2; the second finds no newline, takes
    // "b" up to size 3 and moves start to 4, which ends the loop. Empty text, or text ending in a
    // newline, gives a last line of spaces alone, which Python ignores.
    std::string result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        result += std::string(static_cast<std::size_t>(spaces), ' ') + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return result;
}

// A control outside the sizer of a modal dialog whose label a script lengthens takes
// the size the new label needs before the toolkit lays it out again: left at its old
// size, GTK prints "assertion 'size >= 0' failed" as it lays the control out.
TEST_F(window_base_test, a_control_whose_label_grows_in_a_modal_dialog_is_laid_out_without_toolkit_complaints)
{
    // The change is Python source that runs inside the timer handler, so it may have several
    // lines, as the check box case does; its lines are indented to fit the handler.
    const struct {
        const char* make;   // makes w in the dialog d
        const char* change; // changes w while the dialog runs
    } cases[] = {
        {"w = check_box.new(d, 'c')", "w.label = 'a label much longer than the one the box was made with'\n"
                                      "w.checked = True"},
        {"w = button.new(d, 'b')", "w.label = 'a label much longer than the one the button was made with'"},
        {"w = static_text.new(d, 't')", "w.label = 'a text much longer than the one it was made with'"},
    };
    namespace pb = pybind11;
    // Counts the times the toolkit lays the control out.
    using allocated_call = void (*)(void*, void*, void*);
    using connect_call = unsigned long (*)(void*, const char*, void*, void*, void*, int);
    // The GLib function is looked up by name at run time and called through a pointer type, so its
    // parameters here must match those of g_signal_connect_data exactly: object, signal name,
    // handler, data, destroy notifier and flags.
    static const auto connect = toolkit_symbol<connect_call>("g_signal_connect_data");
    ASSERT_NE(connect, nullptr);
    // A lambda without captures converts to a plain function pointer, as a C callback requires;
    // the counter therefore travels in the signal's data argument.
    const allocated_call count = [](void*, void*, void* layouts) { ++*static_cast<int*>(layouts); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        stderr_capture captured;
        // The signal handler keeps the address of this counter, so the counter has to outlive the
        // control. The script deletes the dialog and the events pumped at the end of the pass
        // destroy it while the counter is still in scope.
        int layouts = 0;
        {
            // Python objects may be touched only while the GIL is held. The block ends before the
            // script is run, which releases the GIL and the local reference to the dictionary.
            pb::gil_scoped_acquire gil;
            pb::dict kept = pb::module_::import("__main__").attr("kept");
            // Both functions refer to locals of this pass of the loop, so only the script of this
            // pass may call them; the next pass replaces them.
            kept["watch"] = pb::cpp_function([&](const py::gui::window_proxy& w) {
                connect(w.real_window()->GetHandle(), "size-allocate", reinterpret_cast<void*>(count), &layouts,
                        nullptr, 0);
            });
            kept["layouts"] = pb::cpp_function([&layouts] { return layouts; });
        }
        // Once the dialog runs, the label changes; the run ends after the toolkit
        // has laid the control out again.
        const gui_script_result r = run(std::string("d = dialog.new()\n"
                                                    "s = box_sizer.new(orientation.vertical)\n"
                                                    "s.add(button.new(d, 'OK', id=gui_id.ok))\n"
                                                    "d.set_sizer(s)\n") +
                                        c.make + "\n"
                                        "w.pos = point(0, 60)\n"
                                        "kept['watch'](w)\n"
                                        "changed = []\n"
                                        "def tick():\n"
                                        "    if not d.is_modal:\n"
                                        "        return\n"
                                        "    if not changed:\n"
                                        "        changed.append(kept['layouts']())\n" +
                                        indented(c.change, 8) +
                                        "    elif kept['layouts']() > changed[0]:\n"
                                        "        d.end_modal(1)\n"
                                        "t = timer.new()\n"
                                        "t.connect(tick)\n"
                                        "t.start(20, False)\n"
                                        "print(d.show_modal(), end='')\n"
                                        "t.stop()\n"
                                        "d.delete()\n");
        ASSERT_FALSE(r.raised) << r.err;
        // The timer repeats every 20 ms. The first tick inside the modal loop notes the layout
        // count and changes the label; later ticks wait until the count has grown and then call
        // end_modal(1). That 1 is what show_modal returns, so the output shows that the loop ended
        // by way of a new layout.
        EXPECT_EQ(r.out, "1");
        pump_events();
        expect_no_toolkit_message(captured.text());
    }
}

// In a shown dialog every kind of control takes the sizes a script gives it, smaller
// ones included, down to the least size the toolkit lays it out at and no further;
// each change of size calls the size handlers once; `min_size` reads what was set.
TEST_F(window_base_test, every_control_kind_grows_and_shrinks_to_the_sizes_a_script_sets)
{
    // The events flag decides both whether the script connects a size handler and which call
    // counts are expected: connecting one on a plain toolkit window such as a panel raises
    // TypeError.
    const struct {
        const char* make; // makes w in the dialog d
        bool events;      // a script window, with size events
    } cases[] = {
        {"w = button.new(d, 'b')", true},
        {"w = check_box.new(d, 'c')", true},
        {"w = combo_box.new(d, ['a', 'b'])", true},
        {"w = list_box.new(d, ['one', 'two'])", true},
        {"w = radio_box.new(d, 'r', ['a', 'b'])", true},
        {"w = tree_ctrl.new(d)", true},
        {"w = notebook.new(d)", true},
        {"w = text_box.new(d)", true},
        {"w = text_box.new(d, True)", true},
        {"w = number_box.new(d)", true},
        {"w = slider_number_box.new(d)", true},
        {"w = color_box.new(d)", true},
        {"w = vector_box.new(d)", true},
        {"w = uv_box.new(d)", true},
        {"w = panel.new(d)", false},
        {"w = static_text.new(d, 'text')", false},
        {"w = static_box.new(d, 'box')", false},
        {"w = progress_bar.new(d)", false},
    };
    // One shown dialog serves all the cases, because the toolkit lays controls out only in a
    // window that is on the screen.
    ASSERT_FALSE(run("d = kept['d'] = dialog.new()\nd.size = size(900, 700)\nd.shown = True").raised);
    auto* dialog = dynamic_cast<wxDialog*>(wxTopLevelWindows.GetLast()->GetData());
    ASSERT_NE(dialog, nullptr);
    pump_until([dialog] { return dialog->IsShownOnScreen(); });
    int with_a_least_size = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        const gui_script_result r = run(
            std::string("d = kept['d']\n") + c.make + "\nw.pos = point(20, 30)\nkept['w'] = w\ncalls = []\n" +
            (c.events ? "w.connect_size_changed(lambda x: calls.append((x.size.width, x.size.height)))\n" : "") +
            "start = w.size\n"
            "big = size(start.width + 150, start.height + 100)\n"
            "w.size = big\n"
            "grown = (w.size == big, len(calls))\n"
            "w.size = start\n"
            "back = (w.size == start, w.pos == point(20, 30), len(calls))\n"
            "w.size = start\n"
            "again = len(calls)\n"
            "w.min_size = size(10, 10)\n"
            "least = w.min_size\n"
            "w.min_size = big\n"
            "print(grown, back, again, least, w.min_size == big, calls[-1:] == [(start.width, start.height)] or not calls,"
            " end='')\n"
            "w.size = size(1, 1)\n");
        ASSERT_FALSE(r.raised) << r.err;
        // Growing makes the first call and shrinking back the second; setting the same size again
        // adds none. For windows without events all counts stay at 0. The last printed True shows
        // that setting min_size made no call either, since the latest call still carries the
        // starting size.
        const std::string handled = c.events ? "1" : "0";
        const std::string shrunk = c.events ? "2" : "0";
        EXPECT_EQ(r.out, "(True, " + handled + ") (True, True, " + shrunk + ") " + shrunk + " (10, 10) True True");
        // Given less than it lays out at, a script window takes its least size (the
        // plain toolkit windows are left to the toolkit).
        wxWindow* control = dialog->GetChildren().back();
        // The newest control is the last child, as each earlier one was deleted at the end of its
        // pass. It was last asked for 1x1 while its min_size was still the big size, so the check
        // also shows that min_size does not hold back a size set directly.
        const wxSize least = py::gui::toolkit_least_size(*control);
        if (c.events) {
            // Each side is limited on its own: with a least size of 30x0 the request for 1x1 would
            // give 30x1.
            EXPECT_EQ(control->GetSize(), wxSize(std::max(1, least.x), std::max(1, least.y)));
        }
        // Only kinds whose least size is above 1 on both sides are counted, since for these
        // neither side of the request can be met.
        if (c.events && least.x > 1 && least.y > 1) ++with_a_least_size;
        ASSERT_FALSE(run("kept['w'].delete()").raised);
    }
    // Most kinds cannot be laid out at 1x1, so the check above bites.
    EXPECT_GE(with_a_least_size, 5);
    ASSERT_FALSE(run("kept['d'].delete()").raised);
    pump_events();
}

// The first handler raises and the second still runs: the error is printed to the error stream and
// does not reach the script line that set the size. The return value of a handler is not used. The
// second handler reads width 70, so the new size is in place before the handlers are called.
TEST_F(window_base_test, size_handlers_get_an_equal_object_in_connection_order)
{
    probe_window* w = make_probe();
    const gui_script_result r = run("calls = []\n"
                                    "kept['calls'] = calls\n"
                                    "def first(win):\n"
                                    "    calls.append(('first', type(win).__name__, win == kept['w']))\n"
                                    "    raise ValueError('first fails')\n"
                                    "def second(win):\n"
                                    "    calls.append(('second', win.size.width))\n"
                                    "    return 'ignored'\n"
                                    "kept['w'].connect_size_changed(first)\n"
                                    "kept['w'].connect_size_changed(second)\n"
                                    "kept['w'].size = size(70, 30)\n"
                                    "print(calls, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "[('first', 'probe_window', True), ('second', 70)]");
    EXPECT_NE(r.err.find("ValueError: first fails"), std::string::npos) << r.err;
    EXPECT_EQ(w->GetSize(), wxSize(70, 30));
}

// The second connection object is not stored, yet its handler is called on both pokes. The first
// handler is cut by disconnect and so appears only once; a second disconnect on the same object
// does nothing.
TEST_F(window_base_test, a_connection_cuts_its_handler_and_dropping_it_does_not)
{
    make_probe();
    const gui_script_result r = run("import pelarn_api\n"
                                    "calls = []\n"
                                    "c = kept['w'].connect_poked(lambda w: calls.append('kept'))\n"
                                    "kept['w'].connect_poked(lambda w: calls.append('dropped'))\n"
                                    "kept['c'] = c\n"
                                    "kept['calls'] = calls\n"
                                    "print(isinstance(c, pelarn_api.event_connection), c.connected, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "True True");
    child<probe_window>()->poke();
    ASSERT_FALSE(run("kept['c'].disconnect()\nkept['c'].disconnect()").raised);
    child<probe_window>()->poke();
    EXPECT_EQ(value("kept['calls'], kept['c'].connected"), "['kept', 'dropped', 'dropped'] False");
}

TEST_F(window_base_test, delete_ends_every_accessor_and_connection_at_once)
{
    make_probe();
    // The handler stores the object it was given, so the test has a second accessor to the same
    // window, made by the signal and not by the script.
    ASSERT_FALSE(run("kept['c'] = kept['w'].connect_poked(lambda x: kept.setdefault('other', x))").raised);
    child<probe_window>()->poke();
    const gui_script_result r = run("w = kept['w']\n"
                                    "other = kept['other']\n"
                                    "c = kept['c']\n"
                                    "h = hash(w)\n"
                                    "print(other is not w, other == w, hash(other) == h, end=' ')\n"
                                    "w.delete()\n"
                                    "print(w.is_alive, other.is_alive, c.connected, w == other, hash(w), h != 0, end='')\n"
                                    "c.disconnect()\n");
    ASSERT_FALSE(r.raised) << r.err;
    // While the window lives, the two accessors are different Python objects that are equal and
    // share a hash. After delete both report that they are dead, still compare equal and hash to
    // 0, so the hash of an accessor changes when its window is deleted.
    EXPECT_EQ(r.out, "True True True False False False True 0 True");
    // Hidden now, destroyed at idle.
    ASSERT_NE(child<probe_window>(), nullptr);
    EXPECT_FALSE(child<probe_window>()->IsShown());
    // The result is 0 although this call does destroy the probe, as the next check shows, so it is
    // not the number of windows destroyed.
    EXPECT_EQ(py::gui::destroy_deleted_windows(), 0);
    EXPECT_EQ(child<probe_window>(), nullptr);
    EXPECT_EQ(value("kept['c'].connected"), "False");
}

// The second slot deletes the window in the middle of the emission. The slots after it still run
// and receive an accessor that is already dead, which is why the list reads True, False, 'last'.
TEST_F(window_base_test, a_handler_deleting_its_own_window_lets_the_later_slots_run)
{
    make_probe();
    ASSERT_FALSE(run("calls = []\n"
                     "kept['calls'] = calls\n"
                     "w = kept['w']\n"
                     "w.connect_poked(lambda x: calls.append(x.is_alive))\n"
                     "w.connect_poked(lambda x: x.delete())\n"
                     "w.connect_poked(lambda x: calls.append(x.is_alive))\n"
                     "w.connect_poked(lambda x: calls.append('last'))\n")
                     .raised);
    child<probe_window>()->poke();
    // The window waits while an emission is under way, then goes at idle.
    EXPECT_TRUE(pump_until([this] { return child<probe_window>() == nullptr; }));
    EXPECT_EQ(value("kept['calls'], kept['w'].is_alive"), "[True, False, 'last'] False");
}

TEST_F(window_base_test, a_handler_deleting_the_parent_of_its_window_lets_the_later_slots_run)
{
    ASSERT_FALSE(run("calls = []\n"
                     "kept['calls'] = calls\n"
                     "p = panel.new(host)\n"
                     "w = probe_window.new(p)\n"
                     "w.connect_poked(lambda x: p.delete())\n"
                     "w.connect_poked(lambda x: calls.append(x.is_alive))\n"
                     "w.connect_poked(lambda x: calls.append('last'))\n")
                     .raised);
    // The host's only direct child is the panel; the probe, itself a wxPanel, sits one level down
    // and is fetched from the panel's children.
    auto* parent = child<wxPanel>();
    ASSERT_NE(parent, nullptr);
    auto* probe = dynamic_cast<probe_window*>(parent->GetChildren()[0]);
    ASSERT_NE(probe, nullptr);
    // The handler deletes the parent while the probe is still firing. Both windows have to exist
    // until the emission is over, or the later slots would run on freed memory; the parent is only
    // hidden at first.
    probe->poke();
    EXPECT_FALSE(parent->IsShown());
    EXPECT_TRUE(pump_until([this] { return host_->GetChildren().empty(); }));
    // The accessor of the probe is dead as soon as its parent is deleted, so the second handler
    // records False.
    EXPECT_EQ(value("kept['calls']"), "[False, 'last']");
}

TEST_F(window_base_test, a_deleted_window_fires_nothing_before_it_goes)
{
    probe_window* w = make_probe();
    ASSERT_FALSE(run("calls = []\nkept['calls'] = calls\n"
                     "kept['w'].connect_poked(lambda x: calls.append(1))\n"
                     "kept['w'].connect_size_changed(lambda x: calls.append(2))\n"
                     "kept['w'].delete()")
                     .raised);
    // The window still exists until idle, so the pointer is valid here. The signal and the resize
    // both happen on a real window, and it is the script's delete that keeps the handlers from
    // being called.
    w->poke();
    w->SetSize(90, 90);
    EXPECT_EQ(value("kept['calls']"), "[]");
}

// Only the panel is deleted, but the accessors of the windows inside it must die in the same step
// and not wait until the toolkit destroys them.
TEST_F(window_base_test, deleting_a_parent_clears_the_accessors_of_its_children)
{
    const gui_script_result r = run("p = panel.new(host)\n"
                                    "w = probe_window.new(p)\n"
                                    "inner = panel.new(p)\n"
                                    "p.delete()\n"
                                    "print(p.is_alive, w.is_alive, inner.is_alive, end='')\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "False False False");
    py::gui::destroy_deleted_windows();
    EXPECT_TRUE(host_->GetChildren().empty());
}

TEST_F(window_base_test, windows_destroyed_by_their_parent_clear_their_accessors)
{
    auto* parent = new wxPanel(host_);
    // The panel is made by C++ and not by a script, so it is put under watch before a proxy is
    // handed out; the proxy has to learn of the window's end.
    py::gui::watch_plain_window(parent);
    {
        pybind11::gil_scoped_acquire gil;
        pybind11::module_::import("__main__").attr("kept")["parent"] = pybind11::cast(py::gui::panel_proxy(parent));
    }
    ASSERT_FALSE(run("kept['p'] = panel.new(kept['parent'])\nkept['w'] = probe_window.new(kept['parent'])").raised);
    // The panel is destroyed directly, without the script's delete and its wait for idle.
    // wxWidgets destroys the children along with their parent, so all three accessors must notice
    // the end by themselves.
    delete parent;
    EXPECT_EQ(value("kept['parent'].is_alive, kept['p'].is_alive, kept['w'].is_alive"), "False False False");
}

// A panel has the connect members of the window base, but it is a plain toolkit window without
// these events, so connecting fails with a message instead of giving a handler that is never
// called. The base class itself cannot be constructed by a script.
TEST_F(window_base_test, window_events_reach_only_script_windows)
{
    const std::string raised = raised_by("panel.new(host).connect_size_changed(print)");
    EXPECT_EQ(raised.substr(0, 10), "TypeError:");
    EXPECT_NE(raised.find("the window has no position and size events"), std::string::npos) << raised;
    EXPECT_EQ(raised_by("window()").substr(0, 9), "TypeError");
}

TEST_F(window_base_test, windows_map_to_the_class_a_script_made_them_as)
{
    make_probe();
    auto* program_button = new wxButton(host_, wxID_ANY, wxT("program"));
    auto* program_panel = new wxPanel(host_);
    // The GIL is taken only after make_probe has run its script, and is held to the end because
    // the checks below create and read Python objects.
    pybind11::gil_scoped_acquire gil;
    EXPECT_EQ(pybind11::str(py::gui::window_to_python(child<probe_window>()).get_type().attr("__name__")).cast<std::string>(),
              "probe_window");
    EXPECT_EQ(pybind11::str(py::gui::window_to_python(program_panel).get_type().attr("__name__")).cast<std::string>(),
              "panel");
    // A wxButton made by the program is not the class that scripts create, so it maps to None, and
    // so does the test frame. The plain wxPanel above does map, since the panel class of scripts
    // stands for any wxPanel.
    EXPECT_TRUE(py::gui::window_to_python(program_button).is_none());
    EXPECT_TRUE(py::gui::window_to_python(frame_).is_none());
}

// Every member of `window` on a window that is gone raises the checked-access error;
// the four that never raise keep answering.
class dead_window_member_test : public gui_script_test, public ::testing::WithParamInterface<const char*> {
};

TEST_P(dead_window_member_test, raises_the_deleted_window_error)
{
    ASSERT_FALSE(run("w = probe_window.new(host)\nkept['w'] = w\nkept['d'] = w\nw.delete()").raised);
    // The statement goes into a block that raised_by indents by four spaces, so the second line
    // carries the same indent by hand. The assignment to w comes first so that the parameters can
    // be written in terms of w.
    const std::string raised = raised_by(std::string("w = kept['w']\n    ") + GetParam());
    EXPECT_NE(raised.find("RuntimeError"), std::string::npos) << raised;
    const std::string suffix = "the real window of the proxy has been deleted!";
    // A text shorter than the suffix would make the subtraction below wrap around and substr
    // throw, so the length is checked first.
    ASSERT_GE(raised.size(), suffix.size()) << raised;
    EXPECT_EQ(raised.substr(raised.size() - suffix.size()), suffix);
    // Living or dead, these members must answer without raising, so that a script can test an
    // accessor before it uses it.
    EXPECT_EQ(value("kept['w'].is_alive, kept['w'] == kept['d'], kept['w'] != kept['d'], hash(kept['w'])"),
              "False True False 0");
}

// Reading and assigning a property are separate entries because each goes through its own
// function. The last two pass the dead window as a parent, which must fail in the same way.
INSTANTIATE_TEST_SUITE_P(window, dead_window_member_test,
                         ::testing::Values("w.delete()", "w.enabled", "w.enabled = True", "w.shown", "w.shown = True",
                                           "w.pos", "w.pos = point(1, 1)", "w.size", "w.size = size(3, 3)",
                                           "w.client_size", "w.client_rect", "w.center(orientation.both)",
                                           "w.min_size", "w.min_size = size(1, 1)", "w.fit()",
                                           "w.connect_pos_changed(print)", "w.connect_size_changed(print)",
                                           "w.connect_poked(print)", "panel.new(w)", "probe_window.new(w)"));

} // namespace pelarn::test
