// The accessor behind the script class `static_text`: a line of text that a script shows.
//
// The window is a plain `wxStaticText` (no event part); it still announces its end on
// `py_window_destroyed`, so its accessors clear themselves like every other.
#pragma once
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT static_text_proxy : public window_proxy {
public:
    explicit static_text_proxy(wxWindow* window) : window_proxy(window) {}
    ~static_text_proxy() override;
};

} // namespace pelarn::py::gui
