#include "python/gui/combo_box_proxy.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"

namespace pelarn::py::gui {

combo_box_proxy::~combo_box_proxy() = default;

namespace combo_box_proxy_detail {

namespace pb = pybind11;

void export_combo_box(pb::module_& m)
{
    add_window_row(&script_window_row<py_combo_box, combo_box_proxy>);
    pb::class_<combo_box_proxy, items_ctrl_proxy>(m, "combo_box")
        .def_static("new", [](const window_proxy& parent, const std::vector<std::string>& items) {
                        wxWindow* w = parent.real_window();
                        auto* box = new py_combo_box();
                        box->Create(w, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxCB_READONLY, wxDefaultValidator, wxT("choice"));
                        const combo_box_proxy proxy(box);
                        proxy.set_items(items);
                        return proxy;
                    },
                    "Create a new combo_box")
        .def("connect_selection_changed", [](const combo_box_proxy& p, const pb::object& handler) {
                 auto* box = p.real_window_as<py_combo_box>();
                 return connect_window_handler(box->selection_changed, handler, box);
             },
             "Connect an event handler called after selection changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls + 1, export_combo_box)

} // namespace combo_box_proxy_detail

} // namespace pelarn::py::gui
