// Script dialogs: their factory, modal runs ended by handlers and by the standard
// buttons, end_modal outside a modal run, the modal misuse the toolkit asserts on,
// deletion, and a modeless dialog left open when the main window closes.
#include <wx/button.h>
#include <wx/dialog.h>

#include "python/gui/dialog_proxy.h"
#include "python/gui/gui_script_test.h"
#include "python/gui/script_error.h"
#include "python/gui/script_main_window.h"
#include "python/gui/toolkit_assertions.h"
#include "python/gui/window_deletion.h"
#include "python/script_integer_caster.h"
#include "util/warnings.h"

namespace pelarn::test {

// Takes script dialogs through modal and modeless use and through deletion. As show_modal holds up
// the script until the run ends, a test first starts a timer whose handler does nothing until
// is_modal is true and then ends the run, presses a button or deletes the dialog. What the script
// saw comes back as printed text, while dialog() finds the real window for checks on the C++ side.
// A deleted dialog is looked for only after the events are pumped and destroy_deleted_windows has
// run.
class dialog_proxy_test : public main_window_script_test {
protected:
    // The script dialogs are the main window's children.
    py::gui::py_dialog* dialog(std::size_t index = 0) const
    {
        // Only script dialogs are counted, so other children of the main window don't shift the
        // index. With a panel, a dialog and another dialog as children, index 1 gives the second
        // dialog.
        std::size_t seen = 0;
        for (wxWindow* w : main_->GetChildren()) {
            if (auto* d = dynamic_cast<py::gui::py_dialog*>(w)) {
                // The count is compared before it goes up, which makes index 0 the first dialog.
                if (seen++ == index) return d;
            }
        }
        // Fewer dialogs than asked for gives null, which the deletion tests use as the sign that
        // the dialog is gone.
        return nullptr;
    }
};

TEST_F(dialog_proxy_test, new_makes_a_hidden_dialog_of_the_main_window)
{
    // The three calls cover the default, the positional and the keyword form of the same argument.
    ASSERT_FALSE(run("kept['a'] = dialog.new()\n"
                     "kept['b'] = dialog.new(False)\n"
                     "kept['c'] = dialog.new(resizable=False)\n").raised);
    // Finding the third dialog proves that the first two exist as well, so the lines below can use
    // all three pointers.
    ASSERT_NE(dialog(2), nullptr);
    EXPECT_TRUE(dialog(0)->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog(1)->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog(2)->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog(0)->HasFlag(wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX));
    EXPECT_EQ(value("(kept['a'].title, kept['a'].shown, kept['a'].is_modal, isinstance(kept['a'], window))"),
              "('dialog', False, False, True)");
    ASSERT_FALSE(run("kept['a'].title = 'Ask'").raised);
    EXPECT_EQ(dialog(0)->GetTitle(), wxT("Ask"));
}

TEST_F(dialog_proxy_test, a_timer_ends_the_modal_run_with_its_code)
{
    // Ticks that come before the run starts only record False. The first tick inside it records
    // True and ends the run with 5. Python evaluates the arguments of print from left to right, so
    // show_modal returns before return_code, is_modal, shown and seen[-1] are read, which gives "5
    // 5 False False True".
    const gui_script_result r = run("d = dialog.new()\n"
                                    "t = timer.new()\n"
                                    "seen = []\n"
                                    "def tick():\n"
                                    "    seen.append(d.is_modal)\n"
                                    "    if d.is_modal:\n"
                                    "        d.end_modal(5)\n"
                                    "t.connect(tick)\n"
                                    "t.start(20, False)\n"
                                    "print(d.show_modal(), d.return_code, d.is_modal, d.shown, seen[-1], end='')\n"
                                    "t.stop()\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "5 5 False False True");
}

TEST_F(dialog_proxy_test, a_standard_button_ends_the_modal_run_with_its_id)
{
    ASSERT_FALSE(run("kept['d'] = dialog.new()\n"
                     "kept['ok'] = button.new(kept['d'], 'OK', id=gui_id.ok)\n").raised);
    // The button is looked up by the toolkit's own id, which also shows that gui_id.ok reached the
    // real button.
    auto* ok = dynamic_cast<wxButton*>(dialog()->FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    // The user presses OK once the dialog runs.
    ASSERT_FALSE(run("t = timer.new()\n"
                     "t.connect(lambda: kept['press']() if kept['d'].is_modal else None)\n"
                     "t.start(20, False)\n"
                     "kept['t'] = t\n").raised);
    {
        // Python objects may be touched only while the GIL is held. The block gives it back before
        // the next script runs.
        pybind11::gil_scoped_acquire gil;
        // The timer is already running at this point, but its handler looks up 'press' only once
        // the dialog is modal, and show_modal is called further down. The entry is therefore there
        // in time.
        pybind11::module_::import("__main__").attr("kept")["press"] = pybind11::cpp_function([ok] {
            // A command event travels from the button up to its dialog, whose own handling of the
            // standard id ends the modal run. No script handler is connected to the button.
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(ok);
            ok->HandleWindowEvent(click);
        });
    }
    // The tuple is evaluated from left to right, so return_code is read after the run has ended.
    EXPECT_EQ(value("(kept['d'].show_modal() == gui_id.ok, kept['d'].return_code == gui_id.ok)"), "(True, True)");
    // The timer lives on in kept after its run, so it has to be stopped here.
    ASSERT_FALSE(run("kept['t'].stop()").raised);
}

TEST_F(dialog_proxy_test, end_modal_outside_a_modal_run_stores_the_code_and_hides_the_dialog)
{
    ASSERT_FALSE(run("kept['d'] = dialog.new()").raised);
    // The first call meets a dialog that was never shown: the code is stored and nothing is
    // raised.
    EXPECT_EQ(raised_by("kept['d'].end_modal(3)"), "");
    EXPECT_EQ(value("(kept['d'].return_code, kept['d'].shown, kept['d'].is_modal)"), "(3, False, False)");
    // Shown without a modal run, the dialog now gives the second end_modal something to hide. The
    // code 4 also has to replace the 3 stored before.
    ASSERT_FALSE(run("kept['d'].shown = True").raised);
    EXPECT_EQ(raised_by("kept['d'].end_modal(return_code=4)"), "");
    EXPECT_EQ(value("(kept['d'].return_code, kept['d'].shown, kept['d'].is_modal)"), "(4, False, False)");
    EXPECT_FALSE(dialog()->IsShown());
}

TEST_F(dialog_proxy_test, show_modal_during_its_modal_run_raises)
{
    ASSERT_FALSE(run("kept['d'] = dialog.new()").raised);
    // The inner show_modal raises inside the handler, which keeps the text after the last ': ' and
    // then ends the outer run with 1. Only the first error is printed, since the timer may tick
    // again before the run is over.
    const gui_script_result r = run("d = kept['d']\n"
                                    "errors = []\n"
                                    "def tick():\n"
                                    "    if d.is_modal:\n"
                                    "        try:\n"
                                    "            d.show_modal()\n"
                                    "        except RuntimeError as e:\n"
                                    "            errors.append(str(e).split(': ')[-1])\n"
                                    "        d.end_modal(1)\n"
                                    "t = timer.new()\n"
                                    "t.connect(tick)\n"
                                    "t.start(20, False)\n"
                                    "print(d.show_modal(), errors[:1], end='')\n"
                                    "t.stop()\n");
    ASSERT_FALSE(r.raised) << r.err;
    EXPECT_EQ(r.out, "1 ['the dialog is already shown modally']");
}

// A check that fails while the modal loop lays the dialog out (a growable row past
// the sizer's rows) is no failure of show_modal: it answers the button that ended
// the run, and the check is warned once.
TEST_F(dialog_proxy_test, a_check_failing_in_the_modal_loop_leaves_the_answer)
{
    // The failed check must arrive at this handler to come out as a warning that starts with
    // "toolkit check failed: ".
    py::gui::install_toolkit_assert_handler();
    std::string warnings;
    // The receiver writes to a local string, so it has to be taken out again before this function
    // returns.
    set_warning_receiver([&warnings](const std::string& text) { warnings += text + "\n"; });
    // The sizer holds one button, so a growable row 5 doesn't exist and the check fails during
    // layout, not when the row is added. The finally clause stops the timer even if show_modal
    // raises.
    const gui_script_result r = run("d = dialog.new()\n"
                                    "s = flex_grid_sizer.new(1)\n"
                                    "s.add(button.new(d, 'OK', id=gui_id.ok))\n"
                                    "s.add_growable_row(5, 1)\n"
                                    "d.set_sizer(s, False)\n"
                                    "t = timer.new()\n"
                                    "t.connect(lambda: d.end_modal(gui_id.ok) if d.is_modal else None)\n"
                                    "t.start(20, False)\n"
                                    "try:\n"
                                    "    print(d.show_modal(), end='')\n"
                                    "finally:\n"
                                    "    t.stop()\n");
    set_warning_receiver({});
    EXPECT_FALSE(r.raised) << r.err;
    // The answer is gui_id.ok as a plain number.
    EXPECT_EQ(r.out, "5100");
    const std::string check = "toolkit check failed: ";
    const std::size_t first = warnings.find(check);
    EXPECT_NE(first, std::string::npos) << warnings;
    // Searching from one past the first hit finds a second warning if there is one. If there was
    // no first hit, npos + 1 wraps to 0, the search again finds nothing, and only the expectation
    // above fails.
    EXPECT_EQ(warnings.find(check, first + 1), std::string::npos) << warnings;
}

TEST_F(dialog_proxy_test, a_deleted_dialog_goes_at_idle)
{
    ASSERT_FALSE(run("kept['d'] = dialog.new()\n"
                     "kept['p'] = panel.new(kept['d'])\n"
                     "kept['d'].shown = True\n"
                     "kept['d'].delete()\n").raised);
    // The script loses the dialog and the panel inside it at once, although the real windows may
    // still be waiting to be destroyed.
    EXPECT_EQ(value("(kept['d'].is_alive, kept['p'].is_alive)"), "(False, False)");
    for (const char* statement : {"kept['d'].show_modal()", "kept['d'].title", "kept['d'].return_code"})
        EXPECT_EQ(without_source(raised_by(statement)), "RuntimeError: the real window of the proxy has been deleted!") << statement;
    pump_events();
    // Destroys whatever is still waiting, so the lookup below doesn't depend on whether the pumped
    // events included an idle one.
    py::gui::destroy_deleted_windows();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(dialog_proxy_test, a_modal_dialog_deleted_by_a_handler_ends_its_run)
{
    // The order of the two conditions matters: after the deletion is_modal would raise on the dead
    // dialog, so is_alive is asked first and later ticks do nothing.
    const gui_script_result r = run("d = dialog.new()\n"
                                    "kept['d'] = d\n"
                                    "t = timer.new()\n"
                                    "t.connect(lambda: d.delete() if d.is_alive and d.is_modal else None)\n"
                                    "t.start(20, False)\n"
                                    "try:\n"
                                    "    d.show_modal()\n"
                                    "finally:\n"
                                    "    t.stop()\n");
    // show_modal has to return normally even though its dialog was deleted during the run.
    EXPECT_FALSE(r.raised) << r.err;
    EXPECT_EQ(value("kept['d'].is_alive"), "False");
    pump_events();
    py::gui::destroy_deleted_windows();
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(dialog_proxy_test, closing_the_main_window_ends_an_open_modeless_dialog)
{
    // The names d and p end with this run, so both objects are stored in kept for the checks after
    // the close. The size handler means that a dialog with a connected script function goes
    // through the close as well.
    ASSERT_FALSE(run("d = dialog.new()\n"
                     "p = panel.new(d)\n"
                     "d.connect_size_changed(lambda dlg: kept.setdefault('sizes', []).append(1))\n"
                     "d.shown = True\n"
                     "kept.update(d=d, p=p)\n").raised);
    pump_events();
    // As the close box does.
    main_->Close(true);
    // Closing leads to the destruction of the main window, so the pointer is cleared before the
    // pumped events can leave it dangling.
    main_ = nullptr;
    pump_events();
    EXPECT_EQ(value("(kept['d'].is_alive, kept['p'].is_alive)"), "(False, False)");
    EXPECT_EQ(without_source(raised_by("kept['d'].shown = True")), "RuntimeError: the real window of the proxy has been deleted!");
    // Without a main window a dialog stands alone.
    ASSERT_FALSE(run("kept['alone'] = dialog.new()").raised);
    EXPECT_EQ(value("kept['alone'].is_alive"), "True");
    // With no main window as its parent, nothing else would take this dialog down, so the script
    // deletes it.
    ASSERT_FALSE(run("kept['alone'].delete()").raised);
}

} // namespace pelarn::test
