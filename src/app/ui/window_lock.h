// What a render locks beside the main window's dock windows: the other top-level
// windows, such as the dialogs and frames of scripts, whose handlers change the
// document too.
//
// The lock covers the windows open when it starts and every window first shown
// while it holds: a script shows one from a timer, a handler or the line that
// started the render, and that window must not take input the render has no
// guard for. A modal dialog is left to take input (a question or a message shown
// during the render is answered there), and so are the frame itself and the
// floating frames of the dock windows, whose contents the frame locks itself. A
// window that was disabled already is left as it is; unlocking enables only the
// windows the lock disabled.
#pragma once
#include <functional>
#include <vector>

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace pelarn {

class window_lock : private wxEventFilter {
public:
    // `frame` is never locked; `holds_dock_window` tells a top-level window that holds
    // one of the dock windows.
    window_lock(wxWindow* frame, std::function<bool(wxWindow*)> holds_dock_window);
    ~window_lock() override;
    window_lock(const window_lock&) = delete;
    window_lock& operator=(const window_lock&) = delete;

    // Disables the top-level windows shown now and, until `unlock`, each one shown
    // later. Locking twice changes nothing more.
    void lock();
    // Enables what the lock disabled, and stops watching for windows being shown.
    void unlock();
    bool locked() const { return locked_; }

private:
    int FilterEvent(wxEvent& event) override;
    void lock_window(wxWindow* top);

    wxWindow* frame_;
    std::function<bool(wxWindow*)> holds_dock_window_;
    std::vector<wxWeakRef<wxWindow>> locked_windows_;
    bool locked_ = false;
};

} // namespace pelarn
