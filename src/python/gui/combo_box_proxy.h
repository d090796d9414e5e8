// The drop-down choice scripts make (`combo_box` in Python): its script window and
// its accessor. Items can be replaced at any time; see items_ctrl_proxy.h.
#pragma once
#include <wx/odcombo.h>

#include "python/gui/items_ctrl_proxy.h"
#include "python/gui/py_selection_control.h"

namespace pelarn::py::gui {

// A read-only owner-drawn combo box rather than the toolkit's native drop-down: the
// native one keeps a menu entry per item and sizes, shows and pops up in time growing
// with the square of the items (thousands of items froze the program for minutes),
// and its list form fails past the display's largest window. This one draws only the
// rows in view, so filling, showing and popping up take time linear in the items.
// It reports a user's pick as a combo box event where the native one sent a choice
// event; the script sees the same selection change either way.
class py_combo_box : public py_selection_control<wxOwnerDrawnComboBox> {
public:
    py_combo_box() : py_selection_control(wxEVT_COMBOBOX) {}
};

class PELARN_SCRIPT_EXPORT combo_box_proxy : public items_ctrl_proxy {
public:
    using items_ctrl_proxy::items_ctrl_proxy;
    ~combo_box_proxy() override;
};

} // namespace pelarn::py::gui
