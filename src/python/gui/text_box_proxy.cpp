#include "python/gui/text_box_proxy.h"

#include <string>

#include <pybind11/pybind11.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

py_text_box::py_text_box() { Bind(wxEVT_TEXT, &py_text_box::on_text_changed, this); }

py_text_box::~py_text_box() { Unbind(wxEVT_TEXT, &py_text_box::on_text_changed, this); }

void py_text_box::on_text_changed(wxCommandEvent& event)
{
    if (event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    fire(text_changed, this);
}

text_box_proxy::~text_box_proxy() = default;

long text_box_style(bool multiline) { return multiline ? wxTE_MULTILINE | wxTE_DONTWRAP : 0; }

namespace text_box_proxy_detail {

namespace pb = pybind11;

text_box_proxy new_text_box(const window_proxy& parent, bool multiline)
{
    return make_child_window<py_text_box, text_box_proxy>(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                          wxDefaultSize, text_box_style(multiline),
                                                          wxDefaultValidator, wxT("text"));
}

void export_text_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_text_box, text_box_proxy>);
    pb::class_<text_box_proxy, window_proxy>(m, "text_box")
        .def_static("new", &new_text_box, pb::arg("parent"), pb::arg("multiline") = false,
                    "Create a text box. If 'multiline' is True a multiline text box is created.")
        .def_property(
            "text", [](const text_box_proxy& self) { return to_std_string(self.real_window_as<py_text_box>()->GetValue()); },
            [](const text_box_proxy& self, const std::string& text) {
                self.real_window_as<py_text_box>()->SetValue(to_wx_string(text));
            },
            "Inputted text.")
        .def(
            "change_text",
            [](const text_box_proxy& self, const std::string& value) {
                self.real_window_as<py_text_box>()->ChangeValue(to_wx_string(value));
            },
            pb::arg("value"), "Change the inputted text without raising text changed event.")
        .def(
            "connect_text_changed",
            [](const text_box_proxy& self, const pb::object& handler) {
                auto* box = self.real_window_as<py_text_box>();
                return connect_window_handler(box->text_changed, handler, box);
            },
            "Connect an event handler called after inputted text changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::text_box, export_text_box)

} // namespace text_box_proxy_detail

} // namespace pelarn::py::gui
