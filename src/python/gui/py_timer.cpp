#include "python/gui/py_timer.h"

#include <memory>
#include <stdexcept>

#include "python/gui/gui_module_order.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py::gui {

namespace py_timer_detail {
namespace pb = pybind11;
} // namespace py_timer_detail

py_timer::py_timer()
{
    namespace pb = py_timer_detail::pb;
    const pb::list handlers;
    handlers_ = script_reference(handlers.ptr());
}

py_timer::~py_timer() { Stop(); }

void py_timer::Notify()
{
    namespace pb = py_timer_detail::pb;
    if (!handlers_ || !Py_IsInitialized() || !on_script_thread()) return;
    pb::gil_scoped_acquire gil;
    // Held until every handler has run; releasing them last may delete this timer,
    // which the toolkit allows from inside a notification.
    const pb::object self = pb::cast(this, pb::return_value_policy::reference);
    const pb::list handlers = pb::reinterpret_borrow<pb::list>(handlers_.get());
    // The count is taken first: a handler connected now runs at the next
    // notification, and indices that a disconnection removed raise IndexError.
    const Py_ssize_t count = PyList_Size(handlers.ptr());
    for (Py_ssize_t i = 0; i < count; ++i) {
        try {
            const pb::object handler = handlers[pb::int_(i)];
            handler();
        } catch (pb::error_already_set& e) {
            e.restore();
            print_python_error();
        }
    }
}

namespace py_timer_detail {

py_timer& checked(py_timer& timer)
{
    require_script_thread();
    return timer;
}

bool has_connection(py_timer& timer, const pb::object& handler)
{
    return pb::reinterpret_borrow<pb::list>(checked(timer).handlers()).contains(handler);
}

// A handler usually reaches its timer through its globals, which hold the timer: the
// collector must see the list to free such a cycle, else the timer runs for ever.
void let_collector_see_handlers(PyHeapTypeObject* heap_type)
{
    PyTypeObject* type = &heap_type->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(Py_TYPE(self));
        auto* instance = reinterpret_cast<pb::detail::instance*>(self);
        if (!instance->get_value_and_holder().holder_constructed()) return 0;
        Py_VISIT(pb::cast<py_timer&>(pb::handle(self)).handlers());
        return 0;
    };
    type->tp_clear = [](PyObject* self) {
        auto* instance = reinterpret_cast<pb::detail::instance*>(self);
        if (instance->get_value_and_holder().holder_constructed()) {
            PyObject* handlers = pb::cast<py_timer&>(pb::handle(self)).handlers();
            if (handlers) PyList_SetSlice(handlers, 0, PyList_GET_SIZE(handlers), nullptr);
        }
        return 0;
    };
}

void export_timer(pb::module_& m)
{
    script_class<py_timer, std::unique_ptr<py_timer>>(m, "timer", pb::custom_type_setup(&let_collector_see_handlers))
        .def_static("new", [] { return std::make_unique<py_timer>(); }, "Create a new timer")
        .def(
            "connect",
            [](py_timer& timer, const pb::object& handler) {
                if (has_connection(timer, handler)) return false;
                pb::reinterpret_borrow<pb::list>(timer.handlers()).append(handler);
                return true;
            },
            pb::arg("handler"), "Connect an event handler of the timer event.")
        .def(
            "disconnect",
            [](py_timer& timer, const pb::object& handler) {
                pb::reinterpret_borrow<pb::list>(checked(timer).handlers()).attr("remove")(handler);
            },
            pb::arg("handler"), "Disconnect an envet handler previsouly connceted by connect().")
        .def("has_connection", &has_connection, pb::arg("handler"),
             "Is the given callable object is connected as an event handler of the timer?")
        .def_property_readonly(
            "interval", [](py_timer& timer) { return checked(timer).GetInterval(); },
            "Timer event interval in milli second.")
        .def_property_readonly(
            "is_one_shot", [](py_timer& timer) { return checked(timer).IsOneShot(); },
            "Does the timer send only one event and stop after it?")
        .def_property_readonly(
            "is_running", [](py_timer& timer) { return checked(timer).IsRunning(); }, "Is the timer running?")
        .def(
            "start",
            [](py_timer& timer, int milliseconds, bool one_shot) {
                // The toolkit takes -1 for "the last interval": a script's negative
                // number would silently keep the old one.
                if (milliseconds < 0) PELARN_THROW(std::invalid_argument, "the interval must not be negative");
                return checked(timer).Start(milliseconds, one_shot);
            },
            pb::arg("milliseconds"), pb::arg("one_shot"),
            "Start the timer which send events at 'milliseconds' interval. If 'one_shot' is True only one event is "
            "send and the timer stops after it.")
        .def("stop", [](py_timer& timer) { checked(timer).Stop(); }, "Stop the timer if started.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::timer, export_timer)

} // namespace py_timer_detail

} // namespace pelarn::py::gui
