/*
 * Creates script dialogs and runs or ends them modally. `make` builds the window and wraps it in a
 * proxy; show_modal and end_modal both branch on the toolkit's IsModal, so the modal state is kept
 * in the window and not in the proxy. The code given to end_modal ends up in the dialog's return
 * code on either branch, where the `return_code` property reads it.
 */
#include "python/gui/dialog_proxy.h"

#include <stdexcept>

#include "commands/command_targets.h"
#include "python/gui/gui_module_order.h"
#include "python/gui/py_window.h"
#include "python/gui/toolkit_values.h"
#include "python/gui/window_to_python.h"
#include "python/script_integer_caster.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

dialog_proxy::~dialog_proxy() = default;

dialog_proxy dialog_proxy::make(bool resizable)
{
    main_window_services* main = main_window_services::installed();
    auto* dialog = new py_dialog();
    // The translated text is the first title, which scripts replace through `title`; the last
    // argument is the window's internal name and stays untranslated. With `resizable` false the
    // plain default style is left, without a resize border.
    dialog->Create(main ? main->window() : nullptr, wxID_ANY, _("dialog"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | (resizable ? wxRESIZE_BORDER : 0), wxT("dialog"));
    return dialog_proxy(dialog);
}

int dialog_proxy::show_modal() const
{
    auto* dialog = real_window_as<py_dialog>();
    // Tested before the modal run starts, so a handler that calls show_modal on its own running
    // dialog gets an exception and the outer run goes on undisturbed.
    if (dialog->IsModal()) PELARN_THROW(std::logic_error, "the dialog is already shown modally");
    return run_script_modal(*dialog);
}

void dialog_proxy::end_modal(int return_code) const
{
    auto* dialog = real_window_as<py_dialog>();
    if (dialog->IsModal()) {
        // Ends the nested event loop; the code passed here is what the toolkit's modal call
        // returns. The early return keeps the non-modal steps below from running as well.
        dialog->EndModal(return_code);
        return;
    }
    // Outside a modal run the toolkit's EndModal only asserts: store the code and
    // hide the dialog as it would.
    dialog->SetReturnCode(return_code);
    dialog->Hide();
}

namespace dialog_proxy_detail {

namespace pb = pybind11;

void export_dialog(pb::module_& m)
{
    using p = dialog_proxy;
    add_window_row(&script_window_row<py_dialog, dialog_proxy>);
    script_class<dialog_proxy, window_proxy>(m, "dialog")
        .def_static("new", &dialog_proxy::make, pb::arg("resizable") = true,
                    "Create a new dialog. If 'resizable' is True the dialog can be resized by user.")
        .def("show_modal", &dialog_proxy::show_modal,
             "Show as modal dialog and returns the result code set by end_modal() such as gui_id.ok, gui_id.cancel.")
        .def("end_modal", &dialog_proxy::end_modal, pb::arg("return_code"),
             "End modal dialog. 'return_code' is returned from show_modal().")
        .def_property_readonly("return_code", [](const p& d) { return d.real_window_as<py_dialog>()->GetReturnCode(); },
                               "Return code set by end_modal().")
        .def_property_readonly("is_modal", [](const p& d) { return d.real_window_as<py_dialog>()->IsModal(); },
                               "Is modal dialog?")
        .def_property("title", [](const p& d) { return from_toolkit_text(d.real_window_as<py_dialog>()->GetTitle()); },
                      [](const p& d, const script_text& title) {
                          d.real_window_as<py_dialog>()->SetTitle(to_toolkit_text(title));
                      },
                      "Dialog title.");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::dialog, export_dialog)

} // namespace dialog_proxy_detail

} // namespace pelarn::py::gui
