// The accessor behind the script class `progress_bar`: a gauge that shows a script's progress.
//
// The window is a plain `wxGauge` (no event part); it still announces its end on
// `py_window_destroyed`, so its accessors clear themselves like every other. Values
// outside 0..range and ranges below 1 raise ValueError before the toolkit sees them
// (it asserts on them).
#pragma once
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT progress_bar_proxy : public window_proxy {
public:
    explicit progress_bar_proxy(wxWindow* window) : window_proxy(window) {}
    ~progress_bar_proxy() override;
};

} // namespace pelarn::py::gui
