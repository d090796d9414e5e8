/*
 * Gives scripts a check box: a native control that turns the toolkit's toggle event into the
 * `checked` signal, and a proxy through which scripts read and set its state and label. A user's
 * toggle enters on_checked, which fires the signal for the handlers attached with
 * `connect_checked`. Setting `checked` from a script goes straight to SetValue, which emits no
 * toolkit event, so those handlers do not run for it.
 */
#include "python/gui/check_box_proxy.h"

#include <string>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

py_check_box::py_check_box() { Bind(wxEVT_CHECKBOX, &py_check_box::on_checked, this); }

// Takes the same arguments as the Bind above, which is how the toolkit finds the binding to
// withdraw.
py_check_box::~py_check_box() { Unbind(wxEVT_CHECKBOX, &py_check_box::on_checked, this); }

void py_check_box::on_checked(wxCommandEvent& event)
{
    // An event that came up from another window is left for further handlers and does not count as
    // a toggle of this box.
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    // The event is not skipped afterwards, so a toggle of this box stops here and does not travel
    // on to the parent window.
    fire(checked, this);
}

check_box_proxy::~check_box_proxy() = default;

namespace check_box_proxy_detail {

namespace pb = pybind11;

check_box_proxy new_check_box(const window_proxy& parent, const script_text& label)
{
    // Scripts cannot pass an id as they can for a button; wxID_ANY lets the toolkit assign one.
    return make_child_window<py_check_box, check_box_proxy>(parent, wxID_ANY, to_toolkit_text(label), wxDefaultPosition,
                                                            wxDefaultSize, 0, wxDefaultValidator, wxT("check"));
}

py_check_box* check_box_of(const check_box_proxy& self) { return self.real_window_as<py_check_box>(); }

void export_check_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_check_box, check_box_proxy>);
    script_class<check_box_proxy, window_proxy>(m, "check_box")
        .def_static("new", &new_check_box, "Create a new check_box")
        .def_property(
            "checked", [](const check_box_proxy& self) { return check_box_of(self)->GetValue(); },
            [](const check_box_proxy& self, bool value) { check_box_of(self)->SetValue(value); },
            "Is the check box checked?")
        .def_property(
            "label", [](const check_box_proxy& self) { return from_toolkit_text(check_box_of(self)->GetLabel()); },
            [](const check_box_proxy& self, const script_text& label) {
                check_box_of(self)->SetLabel(to_toolkit_text(label));
            },
            "Label of the check box.")
        .def(
            "connect_checked",
            [](const check_box_proxy& self, const pb::object& handler) {
                py_check_box* box = check_box_of(self);
                return connect_window_handler(box->checked, handler, box);
            },
            "Connect an event handler called when the check state changed.");
}

// The + 1 gives the check box an order value of its own, one above the button's.
PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::simple_controls + 1, export_check_box)

} // namespace check_box_proxy_detail

} // namespace pelarn::py::gui
