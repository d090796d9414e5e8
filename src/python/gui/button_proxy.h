// The script class `button`: a push button whose handlers run when it is clicked.
//
// A click with the id of OK or Cancel goes on to the toolkit after the handlers, so
// a dialog holding the button ends its modal run with that id; any other click stops
// at the button.
#pragma once
#include <wx/button.h>

#include "python/gui/py_window.h"

namespace pelarn::py::gui {

class PELARN_SCRIPT_EXPORT py_button : public py_window<wxButton> {
public:
    py_button();
    ~py_button() override;

    window_signal clicked;

private:
    void on_clicked(wxCommandEvent& event);
};

class PELARN_SCRIPT_EXPORT button_proxy : public window_proxy {
public:
    explicit button_proxy(wxWindow* window) : window_proxy(window) {}
    ~button_proxy() override;
};

} // namespace pelarn::py::gui
