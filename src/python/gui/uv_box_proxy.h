// The script class `uv_box`: the U and V fields in a script window; the handlers run
// once per field that changed or was set.
#pragma once
#include "controls/uv_box.h"
#include "python/gui/py_value_box.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_uv_box : public py_value_box<uv_box> {
public:
    py_uv_box() : py_value_box(uv_box_value_changed_event) {}
};

class PELARN_SCRIPT_EXPORT uv_box_proxy : public window_proxy {
public:
    explicit uv_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~uv_box_proxy() override;
};

} // namespace pelarn::py::gui
