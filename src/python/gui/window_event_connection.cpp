/*
 * Connects a script's handler to a window signal and hands back a connection that notices the
 * window's end. connect_window_handler puts the handler in a slot; the object it returns also
 * subscribes to py_window_destroyed, and that emission nulls window_, which connected() and
 * disconnect() test before they use the signal's connection.
 */
#include "python/gui/window_event_connection.h"

#include "python/gui/gui_module_order.h"
#include "python/script_handler.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

window_event_connection::window_event_connection(const boost::signals2::connection& link, wxWindow* window)
    : boost::signals2::connection(link), window_(window)
{
    watch();
}

window_event_connection::window_event_connection(const window_event_connection& other)
    : boost::signals2::connection(other), window_(other.window_)
{
    // The subscription cannot be shared with `other`: its slot captures `this`, so each object
    // needs one that ends with itself.
    watch();
}

window_event_connection& window_event_connection::operator=(const window_event_connection& other)
{
    boost::signals2::connection::operator=(other);
    window_ = other.window_;
    // Matters when `other` has lost its window: watch() then subscribes to nothing and would leave
    // the old subscription in place.
    destroyed_link_.disconnect();
    watch();
    return *this;
}

window_event_connection::~window_event_connection() = default;

void window_event_connection::watch()
{
    if (window_)
        destroyed_link_ = py_window_destroyed().connect([this](wxWindow* dying) { on_window_destroyed(dying); });
}

void window_event_connection::on_window_destroyed(wxWindow* dying)
{
    if (dying == window_) {
        window_ = nullptr;
        destroyed_link_.disconnect();
    }
}

window_event_connection connect_window_handler(window_signal& signal, const pybind11::object& handler,
                                               wxWindow* window)
{
    const script_handler slot(handler);
    // Window events are user actions, not callbacks inside a document operation: the
    // handler may open or change the document as a menu command does.
    const boost::signals2::connection link = signal.connect([slot](PyObject* accessor) {
        // The accessor is a borrowed pointer; reinterpret_borrow adds a reference for the tuple,
        // so the emitter's own stays untouched.
        slot.call_as_command([accessor] {
            return pybind11::make_tuple(pybind11::reinterpret_borrow<pybind11::object>(accessor));
        });
    });
    return window_event_connection(link, window);
}

namespace window_event_connection_detail {

namespace pb = pybind11;

void export_window_event_connection(pb::module_& m)
{
    // The lambdas pick this class's disconnect and connected, which test the window first; the
    // base's are not virtual and would skip that test.
    script_class<window_event_connection, boost::signals2::connection>(m, "window_event_connection")
        .def("disconnect", [](const window_event_connection& c) { c.disconnect(); },
             "Disconnect event handler connection.")
        .def_property_readonly("connected", [](const window_event_connection& c) { return c.connected(); },
                               "Event handler connected?");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::window_event_connection, export_window_event_connection)

} // namespace window_event_connection_detail

} // namespace pelarn::py::gui
