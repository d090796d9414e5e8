/*
 * Binds the slider-and-number window to its Python class. The factory makes the window under the
 * parent accessor's window and returns an accessor; the properties and the handler hookup then go
 * through box_of to reach the box. Values set by a script are checked on the way in, while reads
 * return what the box reports. The registrar at the end enters the export function in the gui_api
 * group.
 */
#include "python/gui/slider_number_box_proxy.h"

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

// Defined out of line, so that the vtable is emitted in this one translation unit.
slider_number_box_proxy::~slider_number_box_proxy() = default;

namespace slider_number_box_proxy_detail {

namespace pb = pybind11;

slider_number_box_proxy new_slider_number_box(const window_proxy& parent)
{
    return make_child_window<py_slider_number_box, slider_number_box_proxy>(parent, wxID_ANY, wxDefaultPosition,
                                                                            wxDefaultSize, 0, wxT("slider_number_box"));
}

// Asks the accessor anew on each call instead of keeping the pointer, since the toolkit may delete
// the window between two script calls.
py_slider_number_box* box_of(const slider_number_box_proxy& self)
{
    return self.real_window_as<py_slider_number_box>();
}

void export_slider_number_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_slider_number_box, slider_number_box_proxy>);
    script_class<slider_number_box_proxy, window_proxy>(m, "slider_number_box")
        .def_static("new", &new_slider_number_box, "Creaet a new slider_number_box")
        .def_property(
            "value", [](const slider_number_box_proxy& self) { return box_of(self)->value(); },
            [](const slider_number_box_proxy& self, float value) { box_of(self)->set_value(require_finite(value)); },
            "Inputted value.")
        .def_property(
            "precision", [](const slider_number_box_proxy& self) { return box_of(self)->precision(); },
            [](const slider_number_box_proxy& self, int places) {
                // The accessor is resolved before the argument is evaluated (C++17 order), then
                // the number is checked; an exception from either step leaves the precision as it
                // was.
                box_of(self)->set_precision(checked_precision(places));
            },
            "Decimal places.")
        .def_property(
            "slider_min", [](const slider_number_box_proxy& self) { return box_of(self)->slider_min(); },
            [](const slider_number_box_proxy& self, float value) {
                box_of(self)->set_slider_min(require_finite(value));
            },
            "Minimum value of slider.")
        .def_property(
            "slider_max", [](const slider_number_box_proxy& self) { return box_of(self)->slider_max(); },
            [](const slider_number_box_proxy& self, float value) {
                box_of(self)->set_slider_max(require_finite(value));
            },
            "Maximum value of slider.")
        .def(
            "connect_value_changed",
            [](const slider_number_box_proxy& self, const pb::object& handler) {
                // Taken once, so that the signal connected to and the window handed along with it
                // belong to the same box.
                py_slider_number_box* box = box_of(self);
                return connect_window_handler(box->value_changed, handler, box);
            },
            "Connect an event handler called after inputted value changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::value_boxes + 2, export_slider_number_box)

} // namespace slider_number_box_proxy_detail

} // namespace pelarn::py::gui
