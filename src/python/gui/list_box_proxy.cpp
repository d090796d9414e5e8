#include "python/gui/list_box_proxy.h"

#include <algorithm>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <wx/wupdlock.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/window_event_connection.h"
#include "python/gui/window_to_python.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

list_box_proxy::~list_box_proxy() = default;

std::vector<int> list_box_proxy::selected_indices() const
{
    wxArrayInt selections;
    real_window_as<wxListBox>()->GetSelections(selections);
    std::vector<int> indices(selections.begin(), selections.end());
    std::sort(indices.begin(), indices.end());
    return indices;
}

void list_box_proxy::set_selected_indices(const std::vector<int>& indices) const
{
    auto* list = real_window_as<wxListBox>();
    const int n = static_cast<int>(list->GetCount());
    std::vector<bool> selected(static_cast<std::size_t>(n), false);
    for (int i : indices) {
        if (i >= 0 && i < n) selected[static_cast<std::size_t>(i)] = true;
    }
    const wxWindowUpdateLocker frozen(list);
    for (int i = 0; i < n; ++i) {
        if (selected[static_cast<std::size_t>(i)])
            list->SetSelection(i);
        else if (list->IsSelected(i))
            list->Deselect(i);
    }
}

std::vector<std::string> list_box_proxy::selected_items() const
{
    auto* list = real_window_as<wxListBox>();
    std::vector<std::string> texts;
    for (int i : selected_indices()) texts.push_back(to_std_string(list->GetString(static_cast<unsigned>(i))));
    return texts;
}

namespace list_box_proxy_detail {

namespace pb = pybind11;

list_box_proxy make_list_box(const window_proxy& parent, const std::vector<std::string>& items, bool multiple)
{
    wxWindow* w = parent.real_window();
    auto* list = new py_list_box();
    list->Create(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                 (multiple ? wxLB_EXTENDED : wxLB_SINGLE) | wxLB_NEEDED_SB | wxHSCROLL, wxDefaultValidator,
                 wxT("listBox"));
    const list_box_proxy proxy(list);
    proxy.set_items(items);
    return proxy;
}

void export_list_box(pb::module_& m)
{
    using p = list_box_proxy;
    add_window_row(&script_window_row<py_list_box, list_box_proxy>);
    pb::class_<list_box_proxy, items_ctrl_proxy>(m, "list_box")
        .def_static("new", &make_list_box, pb::arg("parent"), pb::arg("items") = std::vector<std::string>(),
                    pb::arg("multiple") = false,
                    "staticmethod new(parent, items = [], multiple = False)\n\nCreates a new listbox with 'items'. If "
                    "'multiple' is True multiple items can be selected.")
        .def_property("selected_indices", [](const p& l) { return l.selected_indices(); },
                      [](const p& l, const std::vector<int>& indices) { l.set_selected_indices(indices); },
                      "Get a new list of selected item indices.")
        .def_property_readonly("selected_items", [](const p& l) { return l.selected_items(); },
                               "Get a new list of selected items.")
        .def("connect_selection_changed", [](const p& l, const pb::object& handler) {
                 auto* list = l.real_window_as<py_list_box>();
                 return connect_window_handler(list->selection_changed, handler, list);
             },
             "Connect an event handler called after selection changed.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::items_controls + 3, export_list_box)

} // namespace list_box_proxy_detail

} // namespace pelarn::py::gui
