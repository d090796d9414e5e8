// The accessor behind the script class `static_box`: a labelled frame around a group of controls.
//
// The window is a plain `wxStaticBox` (no event part); it still announces its end on
// `py_window_destroyed`, so its accessors clear themselves like every other.
#pragma once
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT static_box_proxy : public window_proxy {
public:
    explicit static_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~static_box_proxy() override;
};

} // namespace pelarn::py::gui
