/*
 * Lets scripts create a labelled frame, read and change its label and ask for its border widths.
 * The accessor stands for a plain wxStaticBox, and static_box_of gets it back as that type for
 * each property. Labels are converted between script text and toolkit text at this boundary, in
 * both directions.
 */
#include "python/gui/static_box_proxy.h"

#include <string>

#include <wx/statbox.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

static_box_proxy::~static_box_proxy() = default;

namespace static_box_proxy_detail {

namespace pb = pybind11;

static_box_proxy new_static_box(const window_proxy& parent, const script_text& label)
{
    return make_child_window<wxStaticBox, static_box_proxy>(parent, wxID_ANY, to_toolkit_text(label), wxDefaultPosition,
                                                            wxDefaultSize, 0, wxT("groupBox"));
}

wxStaticBox* static_box_of(const static_box_proxy& self) { return self.real_window_as<wxStaticBox>(); }

void export_static_box(pb::module_& m)
{
    add_window_row(&plain_window_row<wxStaticBox, static_box_proxy>);
    script_class<static_box_proxy, window_proxy>(m, "static_box")
        .def_static("new", &new_static_box, "Create a new static_box")
        .def_property(
            "label", [](const static_box_proxy& self) { return from_toolkit_text(static_box_of(self)->GetLabel()); },
            [](const static_box_proxy& self, const script_text& label) {
                static_box_of(self)->SetLabel(to_toolkit_text(label));
            },
            "Label of the static box.")
        .def_property_readonly(
            "border_sizes",
            [](const static_box_proxy& self) {
                int top = 0;
                int other = 0;
                // The toolkit writes through both pointers: first the top border, which has room
                // for the label, then the one width shared by the left, right and bottom sides.
                // With 20 and 5 the script gets (20, 5), and a box 200 pixels wide leaves 190 for
                // its contents.
                static_box_of(self)->GetBordersForSizer(&top, &other);
                return pb::make_tuple(top, other);
            },
            "Static box border size.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::simple_controls + 2, export_static_box)

} // namespace static_box_proxy_detail

} // namespace pelarn::py::gui
