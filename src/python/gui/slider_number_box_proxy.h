// The script class `slider_number_box`: a number field beside a slider in a script
// window; the handlers run when a value is committed, set, or the slider is
// released.
#pragma once
#include "controls/slider_number_box.h"
#include "python/gui/py_value_box.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_slider_number_box : public py_value_box<slider_number_box> {
public:
    py_slider_number_box() : py_value_box(slider_number_box_value_changed_event) {}
};

class PELARN_SCRIPT_EXPORT slider_number_box_proxy : public window_proxy {
public:
    explicit slider_number_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~slider_number_box_proxy() override;
};

} // namespace pelarn::py::gui
