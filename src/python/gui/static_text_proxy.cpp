/*
 * Lets scripts create a line of text and read or change it. The factory converts the label and
 * makes a plain wxStaticText under the given parent; the label property asks the accessor for that
 * control at every read and write, so no toolkit pointer is kept between calls.
 */
#include "python/gui/static_text_proxy.h"

#include <string>

#include <wx/stattext.h>

#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_factory.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

static_text_proxy::~static_text_proxy() = default;

namespace static_text_proxy_detail {

namespace pb = pybind11;

static_text_proxy new_static_text(const window_proxy& parent, const script_text& label)
{
    return make_child_window<wxStaticText, static_text_proxy>(parent, wxID_ANY, to_toolkit_text(label),
                                                              wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
}

void export_static_text(pb::module_& m)
{
    add_window_row(&plain_window_row<wxStaticText, static_text_proxy>);
    script_class<static_text_proxy, window_proxy>(m, "static_text")
        .def_static("new", &new_static_text, "Create a new static_text")
        .def_property(
            "label",
            [](const static_text_proxy& self) {
                return from_toolkit_text(self.real_window_as<wxStaticText>()->GetLabel());
            },
            [](const static_text_proxy& self, const script_text& label) {
                // Style 0 at creation leaves out wxST_NO_AUTORESIZE, so SetLabel also resizes the
                // control to fit the new text; a sizer around it is not laid out again here.
                self.real_window_as<wxStaticText>()->SetLabel(to_toolkit_text(label));
            },
            "Label text.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::simple_controls + 3, export_static_text)

} // namespace static_text_proxy_detail

} // namespace pelarn::py::gui
