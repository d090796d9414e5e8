// The script class `number_box`: the program's number field in a script window; the
// handlers run when a typed value is committed and on every assignment.
#pragma once
#include "controls/number_box.h"
#include "python/gui/py_value_box.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_number_box : public py_value_box<number_box> {
public:
    py_number_box() : py_value_box(number_box_value_changed_event) {}
};

class PELARN_SCRIPT_EXPORT number_box_proxy : public window_proxy {
public:
    explicit number_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~number_box_proxy() override;
};

} // namespace pelarn::py::gui
