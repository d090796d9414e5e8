// What a render locks: the dock windows but the ones it names, and the other
// top-level windows beside the main frame, such as the dialogs and frames of scripts,
// whose handlers change the document too. It is the one owner of that lock.
//
// The lock covers the windows open when it starts, pop-ups open then included, and
// every top-level window first shown while it holds: a script shows one from a timer, a handler or the line that
// started the render, and that window must not take input the render has no guard
// for. A modal dialog is left to take input (a question or a message shown during
// the render is answered there), and so are the frame itself and the floating frames
// of the dock windows, whose dock windows the lock disables one by one.
//
// But a modal dialog of the program's own that is open when the lock starts holds
// values it would hand to the document, its settings, materials or files when the
// user presses OK (or No): it ends as its Cancel does, the innermost first, the
// outermost last (the toolkit ends only the innermost run). The toolkit's own
// questions over a dialog (a file chooser's "Replace?") end with it, as Cancel.
//
// A dialog ends once. One whose nested run ended meanwhile is ended only once the
// handler that ran the nested one has returned: a handler of its OK that was waiting
// on a question goes on and ends the dialog as that OK, or leaves it open and the
// dialog then ends as Cancel; never both. A modal run such a handler starts before
// it returns ends as Cancel before it shows. A script's modal dialog (run through
// run_script_modal), open then or shown later, is left alone.
//
// A pop-up (the
// list of a combo box, a tip) belongs to the window that opened it: it takes input
// exactly when that window does, so a drop-down in a modal dialog works; the toolkit's
// own pop-ups (the list of a choice, a menu) cannot be disabled and are closed. A window
// that was disabled already is left as it is; unlocking enables only the windows the
// lock disabled.
#pragma once
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace pelarn {

class window_lock : private wxEventFilter, private wxModalDialogHook {
public:
    // `frame` is never locked; `dock_windows` lists the dock windows, wherever they
    // are docked.
    window_lock(wxWindow* frame, std::function<std::vector<wxWindow*>()> dock_windows);
    ~window_lock() override;
    window_lock(const window_lock&) = delete;
    window_lock& operator=(const window_lock&) = delete;

    // Disables the dock windows but those in `leave_alone`, the top-level windows
    // shown now and, until `unlock`, each one shown later. Locking twice changes
    // nothing more.
    void lock(const std::vector<wxWindow*>& leave_alone);
    // Enables what the lock disabled, and stops watching for windows being shown.
    void unlock();
    bool locked() const { return locked_; }

private:
    // A modal run under way, the innermost last.
    struct modal_run {
        wxWeakRef<wxDialog> dialog;
        bool scripts = false;
        // Open when a lock started, and the program's own: it ends as Cancel.
        bool to_cancel = false;
        bool cancelled = false;
    };

    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
    // Ends the innermost run as Cancel when it is one to cancel and has not been
    // ended yet; the next one follows when that run has returned.
    void cancel_innermost_run();
    // The innermost run, when it is one to cancel and not yet ended as Cancel.
    bool innermost_awaits_cancel();
    void drop_runs_gone();
    int FilterEvent(wxEvent& event) override;
    void lock_top_level(wxWindow* top);
    void lock_open_pop_ups(wxWindow& parent);
    void disable(wxWindow* window);

    wxWindow* frame_;
    std::function<std::vector<wxWindow*>()> dock_windows_;
    std::vector<wxWeakRef<wxWindow>> locked_windows_;
    std::vector<modal_run> runs_;
    bool locked_ = false;
    // Carries a cancel to the time its run's loop is back in control; what it still
    // carries goes with the lock.
    wxEvtHandler later_;
};

} // namespace pelarn
