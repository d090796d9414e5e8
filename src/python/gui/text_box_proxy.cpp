#include "python/gui/text_box_proxy.h"

#include <dlfcn.h>

#include <string>

#include <pybind11/pybind11.h>
#include <wx/toplevel.h>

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

namespace {

// GTK gives a window the size wx set for it only when it next lays out the top-level
// window, in its idle work. A multi-line view lays a paragraph out whole, in time
// growing with its length, and after every change of its width twice more (once to
// measure it, once to draw it): a box a script had just made or resized, given a long
// line in the same call, laid that line out five times. Sized first, it lays the line
// out once, at its real width, and measuring and drawing share that layout. The
// toolkit's call is looked up in the running process (wx has loaded the toolkit);
// where it is missing the box is only slower.
void size_box_before_its_text(wxTextCtrl& box)
{
#ifdef __WXGTK3__
    using check_resize_call = void (*)(void*);
    using allocated_call = int (*)(void*);
    static const auto check_resize =
        reinterpret_cast<check_resize_call>(dlsym(RTLD_DEFAULT, "gtk_container_check_resize"));
    static const auto allocated_width =
        reinterpret_cast<allocated_call>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const auto allocated_height =
        reinterpret_cast<allocated_call>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    // Sizing runs wx's size handlers, whose scripts may set a text again.
    static bool sizing = false;
    wxWindow* top = wxGetTopLevelParent(&box);
    if (!box.IsMultiLine() || sizing || !check_resize || !allocated_width || !allocated_height || !top ||
        !top->IsShown())
        return;
    const wxSize size = box.GetSize();
    if (allocated_width(box.GetHandle()) == size.x && allocated_height(box.GetHandle()) == size.y)
        return;
    sizing = true;
    check_resize(top->GetHandle());
    sizing = false;
#else
    (void)box;
#endif
}

} // namespace

void set_text_box_text(wxTextCtrl& box, const wxString& text, bool announce)
{
    size_box_before_its_text(box);
    if (announce)
        box.SetValue(text);
    else
        box.ChangeValue(text);
}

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
                set_text_box_text(*self.real_window_as<py_text_box>(), to_wx_string(text), true);
            },
            "Inputted text.")
        .def(
            "change_text",
            [](const text_box_proxy& self, const std::string& value) {
                set_text_box_text(*self.real_window_as<py_text_box>(), to_wx_string(value), false);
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
