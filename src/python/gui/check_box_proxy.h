// The script class `check_box`: a check box whose handlers run when the user
// changes its state (setting `checked` from a script runs none).
#pragma once
#include <wx/checkbox.h>

#include "python/gui/py_window.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_check_box : public py_window<wxCheckBox> {
public:
    py_check_box();
    ~py_check_box() override;

    window_signal checked;

private:
    void on_checked(wxCommandEvent& event);
};

class PELARN_SCRIPT_EXPORT check_box_proxy : public window_proxy {
public:
    explicit check_box_proxy(wxWindow* window) : window_proxy(window) {}
    ~check_box_proxy() override;
};

} // namespace pelarn::py::gui
