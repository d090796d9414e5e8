// The drop-down choice scripts make (`combo_box` in Python): its script window and
// its accessor. Items can be replaced at any time; see items_ctrl_proxy.h.
#pragma once
#include <wx/choice.h>

#include "python/gui/items_ctrl_proxy.h"
#include "python/gui/py_selection_control.h"

namespace pelarn::py::gui {

class py_combo_box : public py_selection_control<wxChoice> {
public:
    py_combo_box() : py_selection_control(wxEVT_CHOICE) {}
};

class PELARN_SCRIPT_EXPORT combo_box_proxy : public items_ctrl_proxy {
public:
    using items_ctrl_proxy::items_ctrl_proxy;
    ~combo_box_proxy() override;
};

} // namespace pelarn::py::gui
