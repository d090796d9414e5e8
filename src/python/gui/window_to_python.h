// From a toolkit window to a new Python accessor object of the window's own
// Python class: what the event handlers of script windows pass to the script.
//
// Rule: each window family adds its row when its registrar runs. A script window
// matches the row of its script window class only (dynamic_cast to that class); a
// plain toolkit window matches only when its class is exactly the row's class, so a
// panel underneath a vector box, or a subclass of wxPanel of the program's own, is
// never taken for a script's panel. A window of no row gives None.
//
// Included by binding files only: it names pybind11.
#pragma once
#include <typeinfo>

#include "python/script_integer_caster.h"
#include "python/scripting_modules.h"

class wxWindow;

namespace pelarn::py::gui {

// A new accessor object when the window belongs to the row, an empty object otherwise.
using window_row = pybind11::object (*)(wxWindow* window);

PELARN_SCRIPT_EXPORT void add_window_row(window_row row);

// Never throws: None for a window of no row (or null).
PELARN_SCRIPT_EXPORT pybind11::object window_to_python(wxWindow* window);

template <class Window, class Proxy>
pybind11::object script_window_row(wxWindow* window)
{
    if (auto* own = dynamic_cast<Window*>(window)) return pybind11::cast(Proxy(own));
    return pybind11::object();
}

template <class Window, class Proxy>
pybind11::object plain_window_row(wxWindow* window)
{
    if (typeid(*window) == typeid(Window)) return pybind11::cast(Proxy(window));
    return pybind11::object();
}

} // namespace pelarn::py::gui
