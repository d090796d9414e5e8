/*
 * Gives scripts a box for a vector, built on the `vector_box` control. `new` creates the native
 * box under a parent window, sets its precision and returns a proxy, from which the bound members
 * fetch the box again whenever they are called. A value from a script is checked before the box
 * receives it, and changes go out through the box's `value_changed` signal.
 */
#include "python/gui/vector_box_proxy.h"

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

vector_box_proxy::~vector_box_proxy() = default;

namespace vector_box_proxy_detail {

namespace pb = pybind11;

// The script's vector box shows three places, as its uv box does.
constexpr int vector_box_places = 3;

vector_box_proxy new_vector_box(const window_proxy& parent, bool horizontal)
{
    vector_box_proxy box = make_child_window<py_vector_box, vector_box_proxy>(
        parent, wxID_ANY, horizontal, wxDefaultPosition, wxDefaultSize, 0, wxT("vector_box"));
    // Set once the native box exists, since the call works on that box. The class exported below
    // binds no `precision` property of its own.
    box.real_window_as<py_vector_box>()->set_precision(vector_box_places);
    return box;
}

py_vector_box* vector_box_of(const vector_box_proxy& self) { return self.real_window_as<py_vector_box>(); }

void export_vector_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_vector_box, vector_box_proxy>);
    script_class<vector_box_proxy, window_proxy>(m, "vector_box")
        .def_static("new", &new_vector_box, pb::arg("parent"), pb::arg("horizontal") = true,
                    "Create a new vector_box\n\n")
        .def_property(
            "value", [](const vector_box_proxy& self) { return vector_box_of(self)->value(); },
            [](const vector_box_proxy& self, const vector& value) {
                // The check runs first and passes the vector on, so if it throws the box keeps its
                // old value.
                vector_box_of(self)->set_value(require_finite(value));
            },
            "Inputted vector value.")
        .def(
            "connect_value_changed",
            [](const vector_box_proxy& self, const pb::object& handler) {
                py_vector_box* box = vector_box_of(self);
                return connect_window_handler(box->value_changed, handler, box);
            },
            "Connect an event handler called after inputted value changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::value_boxes + 4, export_vector_box)

} // namespace vector_box_proxy_detail

} // namespace pelarn::py::gui
