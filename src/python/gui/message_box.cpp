// The module function `message_box`: the toolkit's modal message box, without a
// parent window, answering the button that closed it.
//
// The toolkit asserts on button sets it cannot show (`yes` without `no`, `ok` with
// `yes`) and on unknown bits: both are refused with ValueError before anything is
// shown.
#include <stdexcept>

#include <pybind11/pybind11.h>
#include <wx/msgdlg.h>

#include "python/gui/gui_constants.h"
#include "python/gui/gui_module_order.h"
#include "python/gui/toolkit_values.h"
#include "python/scripting_modules.h"
#include "util/error.h"
#include "util/string_functions.h"

namespace pelarn::py::gui {

namespace message_box_detail {

namespace pb = pybind11;

bool valid_buttons(int buttons)
{
    switch (buttons) {
    case msgbox_ok:
    case msgbox_ok_cancel:
    case msgbox_yes_no:
    case msgbox_yes_no_cancel:
        return true;
    default:
        return false;
    }
}

bool valid_icon(int icon)
{
    switch (icon) {
    case 0:  // the toolkit picks one
    case msgbox_icon_exclamation:
    case msgbox_icon_error:
    case msgbox_icon_question:
    case msgbox_icon_information:
        return true;
    default:
        return false;
    }
}

msgbox_buttons show_message_box(const std::string& message, const std::string& caption, int buttons, int icon)
{
    if (!valid_buttons(buttons))
        PELARN_THROW(std::invalid_argument, "buttons must be ok, ok_cancel, yes_no or yes_no_cancel");
    if (!valid_icon(icon)) PELARN_THROW(std::invalid_argument, "icon must be one msgbox_icon value or 0");
    const int answer = wxMessageBox(to_toolkit_text(message), to_toolkit_text(caption), buttons | icon, nullptr);
    return static_cast<msgbox_buttons>(answer);
}

void export_message_box(pb::module_& m)
{
    m.def("message_box", &show_message_box, pb::arg("message"), pb::arg("caption") = "Message",
          pb::arg("buttons") = static_cast<int>(msgbox_ok), pb::arg("icon") = static_cast<int>(msgbox_icon_information),
          "Show message box and returns pressed button's ID. ");
}

PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::message_box, export_message_box)

} // namespace message_box_detail

} // namespace pelarn::py::gui
