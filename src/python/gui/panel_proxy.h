// The accessor behind the script class `panel`: a plain toolkit panel that groups
// controls under a sizer of its own or serves as a notebook page.
//
// The panel is a plain `wxPanel` (no event part); it still announces its end on
// `py_window_destroyed`, so its accessors clear themselves like every other.
#pragma once
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT panel_proxy : public window_proxy {
public:
    explicit panel_proxy(wxWindow* window) : window_proxy(window) {}
    ~panel_proxy() override;
};

} // namespace pelarn::py::gui
