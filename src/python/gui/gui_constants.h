// The toolkit's numbers under the names scripts use: window ids, message box
// buttons and icons, and the flags of sizer items.
//
// The enumerators carry the toolkit's own values, so they pass to it unchanged.
// The enums are unscoped (prefixed names instead) because scripts combine the flags
// with `|`, which the bindings offer only for enums that convert to int. Window
// directions use the toolkit's own `wxOrientation`.
#pragma once
#include <wx/defs.h>

namespace pelarn::py::gui {

enum gui_id : int {
    gui_id_none = wxID_ANY,
    gui_id_ok = wxID_OK,
    gui_id_cancel = wxID_CANCEL,
    gui_id_yes = wxID_YES,
    gui_id_no = wxID_NO,
    gui_id_apply = wxID_APPLY,
};

enum msgbox_buttons : int {
    msgbox_yes = wxYES,
    msgbox_no = wxNO,
    msgbox_ok = wxOK,
    msgbox_cancel = wxCANCEL,
    msgbox_yes_no = wxYES_NO,
    msgbox_yes_no_cancel = wxYES_NO | wxCANCEL,
    msgbox_ok_cancel = wxOK | wxCANCEL,
};

enum msgbox_icon : int {
    msgbox_icon_exclamation = wxICON_EXCLAMATION,
    msgbox_icon_error = wxICON_ERROR,
    msgbox_icon_question = wxICON_QUESTION,
    msgbox_icon_information = wxICON_INFORMATION,
};

enum border : int {
    border_none = 0,
    border_left = wxLEFT,
    border_right = wxRIGHT,
    border_top = wxTOP,
    border_bottom = wxBOTTOM,
    border_all = wxALL,
};

enum align : int {
    align_none = 0,
    align_center = wxALIGN_CENTER,
    align_left = wxALIGN_LEFT,
    align_top = wxALIGN_TOP,
    align_right = wxALIGN_RIGHT,
    align_bottom = wxALIGN_BOTTOM,
    align_center_vertical = wxALIGN_CENTER_VERTICAL,
    align_center_horizontal = wxALIGN_CENTER_HORIZONTAL,
};

enum stretch : int {
    stretch_none = 0,
    stretch_expand = wxEXPAND,
    stretch_shaped = wxSHAPED,
};

} // namespace pelarn::py::gui
