/*
 * Gives scripts the program's colour swatch. `new` builds a py_color_box under the given parent
 * and returns a color_box_proxy; the `color` property and the connect call then go from that proxy
 * to the window through color_box_of. An assigned colour passes require_finite before it reaches
 * the control, and handlers attach to the box's own value_changed signal.
 */
#include "python/gui/color_box_proxy.h"

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_guards.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

color_box_proxy::~color_box_proxy() = default;

namespace color_box_proxy_detail {

namespace pb = pybind11;

color_box_proxy new_color_box(const window_proxy& parent)
{
    return make_child_window<py_color_box, color_box_proxy>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                            wxSIMPLE_BORDER, wxT("color_box"));
}

py_color_box* color_box_of(const color_box_proxy& self) { return self.real_window_as<py_color_box>(); }

void export_color_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_color_box, color_box_proxy>);
    script_class<color_box_proxy, window_proxy>(m, "color_box")
        .def_static("new", &new_color_box, "Create a new color_box")
        .def_property(
            "color", [](const color_box_proxy& self) { return color_box_of(self)->color(); },
            [](const color_box_proxy& self, const color& value) { color_box_of(self)->set_color(require_finite(value)); },
            "Selected color.")
        .def(
            "connect_color_changed",
            [](const color_box_proxy& self, const pb::object& handler) {
                py_color_box* box = color_box_of(self);
                return connect_window_handler(box->value_changed, handler, box);
            },
            "connect_color_change(handler) -> event_connection\n\nConnect an event handler called when the selected "
            "color is changed.");
}

// Place 700 comes after `window` at 200: script_class names window_proxy as the base, and pybind11
// needs a base class registered before a class derived from it.
PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::value_boxes, export_color_box)

} // namespace color_box_proxy_detail

} // namespace pelarn::py::gui
