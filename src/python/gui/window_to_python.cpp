#include "python/gui/window_to_python.h"

#include <algorithm>
#include <vector>

namespace pelarn::py::gui {

namespace window_to_python_detail {

std::vector<window_row>& rows()
{
    static std::vector<window_row> list;
    return list;
}

} // namespace window_to_python_detail

void add_window_row(window_row row)
{
    auto& rows = window_to_python_detail::rows();
    // The module body may run again in a new interpreter: one row per family.
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
}

pybind11::object window_to_python(wxWindow* window)
{
    if (window) {
        for (window_row row : window_to_python_detail::rows()) {
            try {
                pybind11::object accessor = row(window);
                if (accessor) return accessor;
            } catch (const std::exception&) {
                // A row that cannot convert is no row for this window.
                PyErr_Clear();
            }
        }
    }
    return pybind11::none();
}

} // namespace pelarn::py::gui
