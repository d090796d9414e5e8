// How the `new` of every window class makes its window: take the parent through the
// checked access first (a parent that is gone raises and nothing is made), create the
// window as the parent's child, and hand back an accessor of the class.
//
// Plain toolkit windows (no event part) are watched so that they too announce their
// end on `py_window_destroyed`. A window the toolkit fails to create is freed at once
// and reported, rather than handed to a script half-made.
#pragma once
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "python/gui/py_window.h"
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

[[noreturn]] PELARN_SCRIPT_EXPORT void throw_window_not_created();

template <class Window, class Proxy, class... Arguments>
Proxy make_child_window(const window_proxy& parent, Arguments&&... arguments)
{
    wxWindow* parent_window = parent.real_window();
    auto* window = new Window;
    if (!window->Create(parent_window, std::forward<Arguments>(arguments)...)) {
        delete window;
        throw_window_not_created();
    }
    if constexpr (!std::is_base_of_v<py_window_events, Window>) watch_plain_window(window);
    return Proxy(window);
}

} // namespace pelarn::py::gui
