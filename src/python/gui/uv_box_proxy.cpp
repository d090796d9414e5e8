/*
 * Gives scripts a box for a UV pair, built on the `uv_box` control. `new` creates the native box
 * under a parent window and returns a proxy, and the bound members then fetch the box from that
 * proxy and work on it directly. Values and precisions from a script are checked on their way in,
 * and changes go out through the box's `value_changed` signal.
 */
#include "python/gui/uv_box_proxy.h"

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

uv_box_proxy::~uv_box_proxy() = default;

namespace uv_box_proxy_detail {

namespace pb = pybind11;

uv_box_proxy new_uv_box(const window_proxy& parent, bool horizontal)
{
    return make_child_window<py_uv_box, uv_box_proxy>(parent, wxID_ANY, horizontal, wxDefaultPosition, wxDefaultSize,
                                                      0, wxT("uv_box"));
}

// The pointer is fetched again for each call and not kept, so nothing here holds on to a box
// between two script calls.
py_uv_box* uv_box_of(const uv_box_proxy& self) { return self.real_window_as<py_uv_box>(); }

void export_uv_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_uv_box, uv_box_proxy>);
    script_class<uv_box_proxy, window_proxy>(m, "uv_box")
        .def_static("new", &new_uv_box, pb::arg("parent"), pb::arg("horizontal") = true, "Create a new uv_box")
        .def_property(
            "value", [](const uv_box_proxy& self) { return uv_box_of(self)->value(); },
            [](const uv_box_proxy& self, const uv& value) {
                // Both parts are checked before the box is touched, so a refused V does not leave
                // a new U behind.
                require_finite(value.u);
                require_finite(value.v);
                uv_box_of(self)->set_value(value);
            },
            "Inputted UV value.")
        .def_property(
            "precision", [](const uv_box_proxy& self) { return uv_box_of(self)->precision(); },
            [](const uv_box_proxy& self, int places) { uv_box_of(self)->set_precision(checked_precision(places)); },
            "Decimal places.")
        .def(
            "connect_value_changed",
            [](const uv_box_proxy& self, const pb::object& handler) {
                py_uv_box* box = uv_box_of(self);
                return connect_window_handler(box->value_changed, handler, box);
            },
            "Connect an event handler called after inputted value changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::value_boxes + 3, export_uv_box)

} // namespace uv_box_proxy_detail

} // namespace pelarn::py::gui
