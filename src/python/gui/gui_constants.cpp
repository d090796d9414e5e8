// Registers the GUI enums of `pelarn_gui_api`.
#include "python/gui/gui_constants.h"

#include "python/gui/gui_module_order.h"
#include "python/script_integer_caster.h"

namespace pelarn::py::gui {

namespace gui_constants_detail {

namespace pb = pybind11;

void export_gui_constants(pb::module_& m)
{
    // Here `none` is the toolkit's wxID_ANY, which is -1, while `none` in the border, align and
    // stretch enums is 0. A test for zero therefore does not detect gui_id.none.
    script_enum<gui_id>(m, "gui_id", pb::arithmetic())
        .value("none", gui_id_none)
        .value("ok", gui_id_ok)
        .value("cancel", gui_id_cancel)
        .value("yes", gui_id_yes)
        .value("no", gui_id_no)
        .value("apply", gui_id_apply);
    // The combined names equal the flags joined by hand: yes_no_cancel has the same value as yes |
    // no | cancel.
    script_enum<msgbox_buttons>(m, "msgbox_buttons", pb::arithmetic())
        .value("yes", msgbox_yes)
        .value("no", msgbox_no)
        .value("ok", msgbox_ok)
        .value("cancel", msgbox_cancel)
        .value("yes_no", msgbox_yes_no)
        .value("yes_no_cancel", msgbox_yes_no_cancel)
        .value("ok_cancel", msgbox_ok_cancel);
    script_enum<msgbox_icon>(m, "msgbox_icon", pb::arithmetic())
        .value("exclamation", msgbox_icon_exclamation)
        .value("error", msgbox_icon_error)
        .value("question", msgbox_icon_question)
        .value("information", msgbox_icon_information);
    script_enum<wxOrientation>(m, "orientation", pb::arithmetic())
        .value("horizontal", wxHORIZONTAL)
        .value("vertical", wxVERTICAL)
        .value("both", wxBOTH);
    script_enum<border>(m, "border", pb::arithmetic())
        .value("none", border_none)
        .value("left", border_left)
        .value("right", border_right)
        .value("top", border_top)
        .value("bottom", border_bottom)
        .value("all", border_all);
    // In the toolkit left and top are the default alignment with value 0, so they equal `none` and
    // add nothing when combined with other flags. `center` is center_vertical and
    // center_horizontal together.
    script_enum<align>(m, "align", pb::arithmetic())
        .value("none", align_none)
        .value("center", align_center)
        .value("left", align_left)
        .value("top", align_top)
        .value("right", align_right)
        .value("bottom", align_bottom)
        .value("center_vertical", align_center_vertical)
        .value("center_horizontal", align_center_horizontal);
    script_enum<stretch>(m, "stretch", pb::arithmetic())
        .value("none", stretch_none)
        .value("expand", stretch_expand)
        .value("shaped", stretch_shaped);
}

// Place 100 is the lowest in the order. pybind11 converts a default argument when the function is
// registered, so an enum must be known before a later class can use one of its values as a
// default.
PELARN_SCRIPT_REGISTRAR(gui_api, gui_order::constants, export_gui_constants)

} // namespace gui_constants_detail

} // namespace pelarn::py::gui
