// The accessor behind every window class of `pelarn_gui_api`, and the one
// process-wide signal that tells accessors their window has gone.
//
// Rule: a window belongs to its toolkit parent, never to Python. An accessor holds
// a bare `wxWindow*` and learns of the window's end through `py_window_destroyed`,
// which every window a script can reach emits exactly when it stops being usable:
// script windows (py_window.h) from their destructor, the plain toolkit windows that
// scripts make (panels, static boxes, static texts, gauges) through
// `watch_plain_window`, and every window of a subtree at once when a script deletes
// it (window_deletion.h). Every member of every window class goes through
// `real_window` (or `real_window_as`) before it touches anything, so a Python object
// that outlives its window raises "the real window of the proxy has been deleted!"
// and never reaches freed memory. `is_alive`, `==`, `!=` and `hash` never raise.
//
// How a new window class joins the module (the pattern every control follows):
// 1. An accessor `<name>_proxy` deriving from `window_proxy`, with no data of its own,
//    constructed from a `wxWindow*`.
// 2. The window: a script window `py_<name>` deriving from `py_window<T>` (py_window.h)
//    with one `window_signal` per event of its own and Bind handlers that call
//    `fire(signal, this)` and consume the event; or a plain toolkit window passed to
//    `watch_plain_window` right after it is created.
// 3. A registrar in the family's .cpp: `script_class<<name>_proxy, window_proxy>(m,
//    "<name>")` with a static `new` that takes the parent as `const window_proxy&`
//    (None is then a TypeError) and its members, each starting with `real_window_as`;
//    the registrar also calls `add_window_row(&script_window_row<py_<name>,
//    <name>_proxy>)` (or `plain_window_row`) from window_to_python.h, and is added
//    with PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::<place>, ...) (gui_module_order.h).
// 4. `connect_` methods return `connect_window_handler(signal, handler, window)`
//    (window_event_connection.h).
// 5. A window is never destroyed from inside one of its own signals' emissions: use
//    `delete_script_window` (window_deletion.h), which clears the accessors at once and
//    destroys the window at idle.
//
// `window.set_sizer` is added to the `window` class by the sizer family, which owns
// the sizer accessor.
#pragma once
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "python/scripting_modules.h"

class wxWindow;

namespace pelarn::py::gui {

using window_destroyed_signal = boost::signals2::signal<void(wxWindow*)>;

// Built on first use, before any script can run, and kept to the end of the process.
PELARN_SCRIPT_EXPORT window_destroyed_signal& py_window_destroyed();

// Emits `py_window_destroyed` for the window when it is destroyed: for plain toolkit
// windows, which have no destructor of ours.
PELARN_SCRIPT_EXPORT void watch_plain_window(wxWindow* window);

class PELARN_SCRIPT_EXPORT window_proxy {
public:
    explicit window_proxy(wxWindow* window);
    // Every copy watches the window by itself.
    window_proxy(const window_proxy& other);
    window_proxy& operator=(const window_proxy& other);
    virtual ~window_proxy();

    // The window; std::logic_error "the real window of the proxy has been deleted!"
    // once it is gone, std::runtime_error off the interpreter's thread.
    wxWindow* real_window() const;
    // The same, seen as the class that the accessor's factory made.
    template <class Window>
    Window* real_window_as() const
    {
        Window* window = dynamic_cast<Window*>(real_window());
        if (!window) throw_wrong_class();
        return window;
    }

    bool is_alive() const { return window_ != nullptr; }
    // Null once the window is gone; for comparison and hashing only.
    wxWindow* window() const { return window_; }

private:
    void watch();
    void on_window_destroyed(wxWindow* dying);
    [[noreturn]] static void throw_wrong_class();

    wxWindow* window_;
    boost::signals2::scoped_connection destroyed_link_;
};

} // namespace pelarn::py::gui
