#include <pybind11/pybind11.h>

#include "python/gui/py_window.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"

namespace pelarn::py::gui {

namespace py_window_events_detail {
int emission_depth = 0;
} // namespace py_window_events_detail

window_emission_scope::window_emission_scope() { ++py_window_events_detail::emission_depth; }
window_emission_scope::~window_emission_scope() { --py_window_events_detail::emission_depth; }
bool window_emission_scope::active() { return py_window_events_detail::emission_depth > 0; }

void py_window_events::fire(window_signal& signal, wxWindow* window)
{
    if (detached_ || !Py_IsInitialized() || !on_script_thread()) return;
    pybind11::gil_scoped_acquire gil;
    // A new object for every event, whether or not anybody listens: a handler may
    // keep it, and it must clear itself when the window goes.
    pybind11::object accessor = window_to_python(window);
    window_emission_scope emitting;
    signal(accessor.ptr());
}

} // namespace pelarn::py::gui
