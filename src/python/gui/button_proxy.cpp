/*
 * Gives scripts a push button, made of a native control that turns toolkit clicks into a signal
 * and a thin proxy that scripts hold. `new` creates the control under a parent window and returns
 * its proxy, and later calls find the control again through that proxy. A click enters on_clicked,
 * which fires `clicked` and so reaches the handlers attached with `connect_clicked`.
 */
#include "python/gui/button_proxy.h"

#include <string>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

py_button::py_button() { Bind(wxEVT_BUTTON, &py_button::on_clicked, this); }

// Unbind finds the binding by the same event, method and object that were given to Bind, so the
// two calls must be changed together.
py_button::~py_button() { Unbind(wxEVT_BUTTON, &py_button::on_clicked, this); }

void py_button::on_clicked(wxCommandEvent& event)
{
    // Command events travel up from child windows to their parents, so one from another window is
    // passed on without firing `clicked`.
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    fire(clicked, this);
    // The id comes from the event, not from the button, so a handler that assigns a new id does
    // not alter where this click goes.
    if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL) event.Skip();
}

button_proxy::~button_proxy() = default;

namespace button_proxy_detail {

namespace pb = pybind11;

button_proxy new_button(const window_proxy& parent, const script_text& label, int id)
{
    // The script default of -1 is wxID_ANY, which lets the toolkit choose the id.
    return make_child_window<py_button, button_proxy>(parent, id, to_toolkit_text(label), wxDefaultPosition,
                                                      wxDefaultSize, 0, wxDefaultValidator, wxT("button"));
}

py_button* button_of(const button_proxy& self) { return self.real_window_as<py_button>(); }

void export_button(pb::module_& m)
{
    add_window_row(&script_window_row<py_button, button_proxy>);
    script_class<button_proxy, window_proxy>(m, "button")
        .def_static("new", &new_button, pb::arg("parent"), pb::arg("label"), pb::arg("id") = -1,
                    "Create a new button.")
        .def_property(
            "label", [](const button_proxy& self) { return from_toolkit_text(button_of(self)->GetLabel()); },
            [](const button_proxy& self, const script_text& label) { button_of(self)->SetLabel(to_toolkit_text(label)); },
            "Button label.")
        .def_property(
            "id", [](const button_proxy& self) { return button_of(self)->GetId(); },
            [](const button_proxy& self, int id) { button_of(self)->SetId(id); }, "Button ID.")
        .def("set_default", [](const button_proxy& self) { button_of(self)->SetDefault(); },
             "Set the button to be default button.")
        .def(
            "connect_clicked",
            [](const button_proxy& self, const pb::object& handler) {
                // Looked up once, so the signal and the window passed along belong to the same
                // control.
                py_button* button = button_of(self);
                return connect_window_handler(button->clicked, handler, button);
            },
            "Connect an event handler called when the button is clicked.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::simple_controls, export_button)

} // namespace button_proxy_detail

} // namespace pelarn::py::gui
