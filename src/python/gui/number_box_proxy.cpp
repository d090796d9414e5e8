/*
 * Offers the program's number field to scripts as `number_box`. `new_number_box` makes the field
 * as a child of the given window, and the properties reach it through `number_box_of`, with
 * assigned values passing a check on their way to the field. Handlers attach to the field's own
 * `value_changed` signal.
 */
#include "python/gui/number_box_proxy.h"

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

number_box_proxy::~number_box_proxy() = default;

namespace number_box_proxy_detail {

namespace pb = pybind11;

// 60 pixels wide; the height is the field's best height, which GTK3 needs to show
// its text unclipped.
constexpr int number_box_width = 60;

number_box_proxy new_number_box(const window_proxy& parent)
{
    // A height of -1 leaves the choice to the toolkit; only the width is fixed.
    return make_child_window<py_number_box, number_box_proxy>(parent, wxID_ANY, wxDefaultPosition,
                                                              wxSize(number_box_width, -1), 0, wxT("text"));
}

// Looks the window up on each call instead of keeping a pointer, as the proxy can outlive its
// window.
py_number_box* number_box_of(const number_box_proxy& self) { return self.real_window_as<py_number_box>(); }

void export_number_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_number_box, number_box_proxy>);
    // `value` is assigned as a single-precision float, so 0.1 from a script arrives as about
    // 0.100000001.
    script_class<number_box_proxy, window_proxy>(m, "number_box")
        .def_static("new", &new_number_box, "number_box")
        .def_property(
            "value", [](const number_box_proxy& self) { return number_box_of(self)->value(); },
            [](const number_box_proxy& self, float value) { number_box_of(self)->set_value(require_finite(value)); },
            "Inputted number.")
        .def_property(
            "precision", [](const number_box_proxy& self) { return number_box_of(self)->precision(); },
            [](const number_box_proxy& self, int places) {
                number_box_of(self)->set_precision(checked_precision(places));
            },
            "Decimal places.")
        .def(
            "connect_value_changed",
            [](const number_box_proxy& self, const pb::object& handler) {
                py_number_box* box = number_box_of(self);
                return connect_window_handler(box->value_changed, handler, box);
            },
            "Connect an event handler called after inpputed value changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::value_boxes + 1, export_number_box)

} // namespace number_box_proxy_detail

} // namespace pelarn::py::gui
