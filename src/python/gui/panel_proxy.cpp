/*
 * Lets scripts create a bare panel inside another window and registers its `panel` class, which
 * adds nothing of its own to what `window_proxy` offers.
 */
#include "python/gui/panel_proxy.h"

#include <wx/panel.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

panel_proxy::~panel_proxy() = default;

namespace panel_proxy_detail {

namespace pb = pybind11;

panel_proxy new_panel(const window_proxy& parent)
{
    // `wxTAB_TRAVERSAL` lets the Tab key move between the controls on the panel; a given style
    // replaces the toolkit's default, so it has to be named here.
    return make_child_window<wxPanel, panel_proxy>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                   wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
}

void export_panel(pb::module_& m)
{
    add_window_row(&plain_window_row<wxPanel, panel_proxy>);
    script_class<panel_proxy, window_proxy>(m, "panel").def_static("new", &new_panel, "Create a new panel");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::panel, export_panel)

} // namespace panel_proxy_detail

} // namespace pelarn::py::gui
