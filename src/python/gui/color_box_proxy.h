// The script class `color_box`: the program's colour swatch in a script window; a
// left click opens the colour dialog, and every new colour (picked or assigned) runs
// the handlers.
#pragma once
#include "controls/color_box.h"
#include "python/gui/py_value_box.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_color_box : public py_value_box<color_box> {
public:
    py_color_box() : py_value_box(color_box_color_changed_event) {}
};

class PELARN_SCRIPT_EXPORT color_box_proxy : public window_proxy {
public:
    explicit color_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~color_box_proxy() override;
};

} // namespace pelarn::py::gui
