// The labelled group of radio buttons scripts make (`radio_box` in Python): its
// script window and its accessor. Its items are fixed when it is made (they can be
// renamed, not replaced) and one of them is always selected.
#pragma once
#include <wx/radiobox.h>

#include "python/gui/items_ctrl_proxy.h"
#include "python/gui/py_selection_control.h"

namespace pelarn::py::gui {

class py_radio_box : public py_selection_control<wxRadioBox> {
public:
    py_radio_box() : py_selection_control(wxEVT_RADIOBOX) {}
};

class PELARN_SCRIPT_EXPORT radio_box_proxy : public items_ctrl_proxy {
public:
    using items_ctrl_proxy::items_ctrl_proxy;
    ~radio_box_proxy() override;
};

} // namespace pelarn::py::gui
