// What a render locks: the dock windows but the ones it names, and the other
// top-level windows beside the main frame, such as the dialogs and frames of scripts,
// whose handlers change the document too. It is the one owner of that lock.
//
// The lock covers the windows open when it starts, pop-ups open then included, and
// every top-level window first shown while it holds: a script shows one from a timer, a handler or the line that
// started the render, and that window must not take input the render has no guard
// for. A modal dialog is left to take input (a question or a message shown during
// the render is answered there), and so are the frame itself and the floating frames
// of the dock windows, whose dock windows the lock disables one by one. A pop-up (the
// list of a combo box, a tip) belongs to the window that opened it: it takes input
// exactly when that window does, so a drop-down in a modal dialog works; the toolkit's
// own pop-ups (the list of a choice, a menu) cannot be disabled and are closed. A window
// that was disabled already is left as it is; unlocking enables only the windows the
// lock disabled.
#pragma once
#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace pelarn {

class window_lock : private wxEventFilter {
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
    int FilterEvent(wxEvent& event) override;
    void lock_top_level(wxWindow* top);
    void lock_open_pop_ups(wxWindow& parent);
    void disable(wxWindow* window);

    wxWindow* frame_;
    std::function<std::vector<wxWindow*>()> dock_windows_;
    std::vector<wxWeakRef<wxWindow>> locked_windows_;
    bool locked_ = false;
};

} // namespace pelarn
