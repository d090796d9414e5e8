// The script class `timer`: calls a script's callables at intervals, or once after
// a delay, on the GUI thread.
//
// The timer belongs to its Python object (no parent, not a window) and dies with it,
// which stops it. Its handlers are a Python list, each callable at most once (by
// Python equality). A notification holds a reference to the timer's Python object
// and to the list while it calls them, so a handler that drops the last reference
// to the timer, or disconnects handlers, never pulls the loop from under itself.
#pragma once
#include <wx/timer.h>

#include "python/script_reference.h"
#include "python/scripting_modules.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_timer : public wxTimer {
public:
    py_timer();
    ~py_timer() override;

    // The list of connected callables (a Python list).
    PyObject* handlers() const { return handlers_.get(); }

    void Notify() override;

private:
    script_reference handlers_;
};

} // namespace pelarn::py::gui
