// The script windows over the program's own value controls (colour, number,
// slider-number, uv and vector boxes): the control, the window events of every
// script window, and one signal that runs the script's handlers when the control
// announces a new value.
//
// The control's own change event (caught only when this control sent it; the boxes
// made of number fields also see their fields' events pass by) fires `value_changed`
// and stops there. Values a script assigns are checked first: non-finite numbers
// raise ValueError, and decimal places are limited to 0..`max_precision`, since the
// fields print with that many places (10**9 would print a billion digits).
#pragma once
#include <wx/event.h>

#include "python/gui/py_window.h"

namespace pelarn::py::gui {

constexpr int max_precision = 15;

// ValueError outside 0..max_precision; returns the value.
PELARN_SCRIPT_EXPORT int checked_precision(int places);

template <class Control>
class py_value_box : public py_window<Control> {
public:
    explicit py_value_box(const wxEventTypeTag<wxCommandEvent>& change) : change_(change)
    {
        this->Bind(change_, &py_value_box::on_changed, this);
    }
    ~py_value_box() override { this->Unbind(change_, &py_value_box::on_changed, this); }

    window_signal value_changed;

private:
    void on_changed(wxCommandEvent& event)
    {
        if (event.GetEventObject() != this) {
            event.Skip();
            return;
        }
        this->fire(value_changed, this);
    }

    wxEventTypeTag<wxCommandEvent> change_;
};

} // namespace pelarn::py::gui
