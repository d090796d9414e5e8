/*
 * Lets scripts work on toolkit windows through accessors that empty themselves when the window
 * goes. A script's call enters a lambda of export_window, which gets the pointer from real_window
 * (thread check, then null check) and passes the work to the toolkit. In the other direction, an
 * emission of py_window_destroyed reaches each subscribed accessor, and the one whose window it
 * names nulls its pointer and unsubscribes. The comparisons, the hash and is_alive read the
 * pointer without the checks, so they also work on an emptied accessor.
 */
#include "python/gui/window_proxy.h"

#include <cstdint>
#include <stdexcept>

#include <wx/toplevel.h>
#include <wx/window.h>

#include "controls/first_show.h"
#include "python/gui/gui_module_order.h"
#include "python/gui/py_window.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_deletion.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_factory.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py::gui {

window_destroyed_signal& py_window_destroyed()
{
    // Never destroyed: accessors held by Python objects may be released after
    // static destruction has begun, and their scoped connections must still find it.
    static auto* signal = new window_destroyed_signal;
    return *signal;
}

void watch_plain_window(wxWindow* window)
{
    // The destroy event comes from the window's destructor while it is still a
    // window; it also travels up from every child, hence the check of its object.
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        // A plain window deleted by a script is announced twice, first by delete_script_window and
        // again here when it is destroyed. Accessors emptied by the first emission have
        // unsubscribed, so the second does not touch them.
        if (event.GetEventObject() == window) py_window_destroyed()(window);
        // Without Skip the event would end here, and other handlers for it, on this window or
        // further up, would not see it.
        event.Skip();
    });
}

// A null window is accepted: the accessor starts out not alive and subscribes to nothing.
window_proxy::window_proxy(wxWindow* window) : window_(window) { watch(); }

window_proxy::window_proxy(const window_proxy& other) : window_(other.window_) { watch(); }

window_proxy& window_proxy::operator=(const window_proxy& other)
{
    window_ = other.window_;
    // watch() replaces the subscription only for a non-null window, so after assigning from an
    // emptied accessor the old one would stay connected.
    destroyed_link_.disconnect();
    watch();
    return *this;
}

// The scoped destroyed_link_ disconnects here. Its slot holds a bare `this`, so it must not
// outlive the accessor.
window_proxy::~window_proxy() = default;

void window_proxy::watch()
{
    if (window_)
        destroyed_link_ = py_window_destroyed().connect([this](wxWindow* dying) { on_window_destroyed(dying); });
}

void window_proxy::on_window_destroyed(wxWindow* dying)
{
    // Compares addresses only and never looks into `dying`, which may already be partly destroyed.
    // Nulling the pointer also keeps an old accessor from matching a later window that happens to
    // get the same address.
    if (dying == window_) {
        window_ = nullptr;
        destroyed_link_.disconnect();
    }
}

wxWindow* window_proxy::real_window() const
{
    // The thread is checked before window_ is read, because the pointer is changed without a lock.
    require_script_thread();
    if (!window_) PELARN_THROW(std::logic_error, "the real window of the proxy has been deleted!");
    return window_;
}

void throw_window_not_created() { PELARN_THROW(std::runtime_error, "the window could not be created"); }

void window_proxy::throw_wrong_class()
{
    PELARN_THROW(std::logic_error, "the window of the proxy is not of the proxy's class");
}

namespace window_export_detail {

namespace pb = pybind11;

// Finds the event part of a script window by a cast across the object's full class, as wxWindow
// itself knows nothing of it. A plain toolkit window has none, and the script gets a TypeError; an
// emptied accessor raises earlier, in real_window.
py_window_events& window_events_of(const window_proxy& self)
{
    auto* events = dynamic_cast<py_window_events*>(self.real_window());
    if (!events) PELARN_THROW(pb::type_error, "the window has no position and size events");
    return *events;
}

void export_window(pb::module_& m)
{
    // A second `delete` raises, also through another accessor of the same window: the first call
    // emptied them all, so real_window throws before delete_script_window is reached.
    script_class<window_proxy>(m, "window")
        .def("delete", [](const window_proxy& self) { delete_script_window(self.real_window()); },
             "Delete the window.")
        .def_property(
            "enabled", [](const window_proxy& self) { return self.real_window()->IsEnabled(); },
            [](const window_proxy& self, bool value) { self.real_window()->Enable(value); },
            "Is the window enabled?")
        .def_property(
            "shown", [](const window_proxy& self) { return self.real_window()->IsShown(); },
            [](const window_proxy& self, bool value) {
                // Only showing a top-level window takes the extra step; hiding one, or showing a
                // child control, goes straight to Show.
                wxWindow* window = self.real_window();
                // A dialog shown beside the frame opens where it was put (first_show.h).
                if (auto* top = wxDynamicCast(window, wxTopLevelWindow); top && value) allocate_before_first_show(*top);
                window->Show(value);
            },
            "Is the window shown?")
        .def_property(
            "pos", [](const window_proxy& self) { return self.real_window()->GetPosition(); },
            [](const window_proxy& self, const wxPoint& value) { self.real_window()->Move(value); },
            "Left top position of the window in parental window's coordinate.")
        .def_property(
            "size", [](const window_proxy& self) { return self.real_window()->GetSize(); },
            [](const window_proxy& self, const wxSize& value) {
                self.real_window()->SetSize(toolkit_window_size(value));
            },
            "Window size.")
        .def_property_readonly(
            "client_size", [](const window_proxy& self) { return self.real_window()->GetClientSize(); },
            "Client area size.")
        .def_property_readonly(
            "client_rect",
            [](const window_proxy& self) {
                wxWindow* window = self.real_window();
                // The origin is the client area's offset inside the window: an origin of (2, 20)
                // with a client size of 300 by 200 gives wxRect(2, 20, 300, 200).
                return wxRect(window->GetClientAreaOrigin(), window->GetClientSize());
            },
            "Client area rectangle.")
        .def(
            "center",
            [](const window_proxy& self, wxOrientation dir) { self.real_window()->Center(dir & wxBOTH); },
            "Center the window in its parent window.")
        .def_property(
            "min_size",
            [](const window_proxy& self) {
                // The minimum as set: a script window answers sizers with at least the
                // size the toolkit lays it out at (py_window.h), which is not what the
                // script gave it.
                return self.real_window()->wxWindowBase::GetMinSize();
            },
            [](const window_proxy& self, const wxSize& value) {
                self.real_window()->SetMinSize(toolkit_window_size(value));
            },
            "Minimum window size.")
        .def(
            "fit",
            [](const window_proxy& self) {
                // The toolkit's Fit would shrink a window without children to its own
                // best size; such a window has nothing to fit.
                wxWindow* window = self.real_window();
                if (!window->GetChildren().empty()) window->Fit();
            },
            "Fit the window to its subwindow.")
        .def(
            "connect_pos_changed",
            [](const window_proxy& self, const pb::object& handler) {
                // window_events_of supplies the signal and refuses windows without one; the last
                // argument tells the returned connection whose end to watch.
                return connect_window_handler(window_events_of(self).pos_changed, handler, self.real_window());
            },
            "Connect an event handler called after window position changed.")
        .def(
            "connect_size_changed",
            [](const window_proxy& self, const pb::object& handler) {
                return connect_window_handler(window_events_of(self).size_changed, handler, self.real_window());
            },
            "Connect an event handler called after window size changed.")
        .def_property_readonly(
            "is_alive", [](const window_proxy& self) { return self.is_alive(); },
            "Is the C++ object linked with the python object alive?")
        .def(
            "__eq__", [](const window_proxy& a, const window_proxy& b) { return a.window() == b.window(); },
            pb::is_operator())
        .def(
            "__ne__", [](const window_proxy& a, const window_proxy& b) { return a.window() != b.window(); },
            pb::is_operator())
        .def("__hash__", [](const window_proxy& self) {
            // Built from the same pointer that `==` compares, so equal accessors hash equal. The
            // value changes when the window goes: emptied accessors all compare equal and share
            // the hash of a null pointer.
            return static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(self.window()));
        });
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::window, export_window)

} // namespace window_export_detail

} // namespace pelarn::py::gui
