/*
 * Shows a script's progress in a toolkit gauge. Scripts create the bar through `new_progress_bar`
 * and then drive it by value, range or pulse; the two setters check their argument against the
 * gauge's present state before they change it, so a refused assignment leaves the bar as it was.
 */
#include "python/gui/progress_bar_proxy.h"

#include <stdexcept>

#include <wx/gauge.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/error.h"

namespace pelarn::py::gui {

progress_bar_proxy::~progress_bar_proxy() = default;

namespace progress_bar_proxy_detail {

namespace pb = pybind11;

// A new bar runs from 0 to 100 until the script assigns another range.
constexpr int initial_range = 100;

progress_bar_proxy new_progress_bar(const window_proxy& parent, bool horizontal)
{
    return make_child_window<wxGauge, progress_bar_proxy>(parent, wxID_ANY, initial_range, wxDefaultPosition,
                                                          wxDefaultSize, horizontal ? wxGA_HORIZONTAL : wxGA_VERTICAL,
                                                          wxDefaultValidator, wxT("gauge"));
}

wxGauge* gauge_of(const progress_bar_proxy& self) { return self.real_window_as<wxGauge>(); }

void set_value(const progress_bar_proxy& self, int value)
{
    wxGauge* gauge = gauge_of(self);
    // Both ends are valid: with a range of 100, 0 and 100 pass and 101 throws. A script that needs
    // larger values has to raise the range first.
    if (value < 0 || value > gauge->GetRange())
        PELARN_THROW(std::invalid_argument, "the progress value is outside 0 to the range");
    // After a `pulse` this also takes the gauge back from indeterminate to determinate mode.
    gauge->SetValue(value);
}

void set_range(const progress_bar_proxy& self, int range)
{
    wxGauge* gauge = gauge_of(self);
    if (range < 1) PELARN_THROW(std::invalid_argument, "the progress range must be at least 1");
    // The value stays within the new range.
    if (gauge->GetValue() > range) gauge->SetValue(range);
    // Set last, so that the value never exceeds the range on the way: with value 80, a new range
    // of 50 first lowers the value to 50. Raising the range leaves the value alone, so the bar
    // then shows a smaller share.
    gauge->SetRange(range);
}

void export_progress_bar(pb::module_& m)
{
    add_window_row(&plain_window_row<wxGauge, progress_bar_proxy>);
    script_class<progress_bar_proxy, window_proxy>(m, "progress_bar")
        .def_static("new", &new_progress_bar, pb::arg("parent"), pb::arg("horizontal") = true,
                    "Create a new progress_bar\n\nCreate a progress bar. If horizontal is True a horizontal bar is "
                    "created.")
        .def_property(
            "value", [](const progress_bar_proxy& self) { return gauge_of(self)->GetValue(); }, &set_value,
            "Progress value.")
        .def_property(
            "range", [](const progress_bar_proxy& self) { return gauge_of(self)->GetRange(); }, &set_range,
            "Max progress value.")
        .def("pulse", [](const progress_bar_proxy& self) { gauge_of(self)->Pulse(); },
             "Switch the progress bar to indeterminate mode.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::simple_controls + 4, export_progress_bar)

} // namespace progress_bar_proxy_detail

} // namespace pelarn::py::gui
