#include "python/gui/radio_box_proxy.h"

#include <stdexcept>

#include <pybind11/stl.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/list_argument.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py::gui {

radio_box_proxy::~radio_box_proxy() = default;

namespace radio_box_proxy_detail {

namespace pb = pybind11;

radio_box_proxy make_radio_box(const window_proxy& parent, const script_text& label,
                               const list_argument<script_text>& items, bool horizontal)
{
    // The toolkit cannot make a group without buttons, and it always selects one.
    if (items.values.empty()) PELARN_THROW(std::invalid_argument, "a radio box needs at least one item");
    wxArrayString choices;
    for (const script_text& item : items.values) choices.Add(to_toolkit_text(item));
    wxWindow* w = parent.real_window();
    auto* box = new py_radio_box();
    box->Create(w, wxID_ANY, to_toolkit_text(label), wxDefaultPosition, wxDefaultSize, choices, 0,
                horizontal ? wxRA_SPECIFY_COLS : wxRA_SPECIFY_ROWS, wxDefaultValidator, wxT("radioBox"));
    // The toolkit's creation reads '&' in a button's text as a mnemonic mark; its item
    // setter, which `item(index, value)` uses, keeps the text as given. Each button
    // reads back what the script gave, whichever door set it.
    for (unsigned i = 0; i < choices.size(); ++i) box->SetString(i, choices[i]);
    return radio_box_proxy(box);
}

void export_radio_box(pb::module_& m)
{
    using p = radio_box_proxy;
    add_window_row(&script_window_row<py_radio_box, radio_box_proxy>);
    script_class<radio_box_proxy, items_ctrl_proxy>(m, "radio_box")
        .def_static("new", &make_radio_box, pb::arg("parent"), pb::arg("label"), pb::arg("items"),
                    pb::arg("horizontal") = false, "Create a new radio_box")
        .def_property("label", [](const p& r) { return from_toolkit_text(r.real_window()->GetLabel()); },
                      [](const p& r, const script_text& label) { r.real_window()->SetLabel(to_toolkit_text(label)); },
                      "Radio box label.")
        .def("connect_selection_changed", [](const p& r, const pb::object& handler) {
                 auto* box = r.real_window_as<py_radio_box>();
                 return connect_window_handler(box->selection_changed, handler, box);
             },
             "Connect an event handler called after selection changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls + 2, export_radio_box)

} // namespace radio_box_proxy_detail

} // namespace pelarn::py::gui
