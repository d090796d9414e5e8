// The script class `vector_box`: the X, Y and Z fields in a script window; the
// handlers run once per field that changed or was set.
#pragma once
#include "controls/vector_box.h"
#include "python/gui/py_value_box.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_vector_box : public py_value_box<vector_box> {
public:
    py_vector_box() : py_value_box(vector_box_value_changed_event) {}
};

class PELARN_SCRIPT_EXPORT vector_box_proxy : public window_proxy {
public:
    explicit vector_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~vector_box_proxy() override;
};

} // namespace pelarn::py::gui
