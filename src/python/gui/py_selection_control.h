// A script window whose control reports a user's new selection through one
// toolkit command event: the combo box, list box and radio box share it.
//
// Rule: the handler fires `selection_changed` with a new accessor object of the
// control and consumes the event, so parent windows never see it. The toolkit sends
// the event for user selections only: selections set by a script run no handler. A
// control whose toolkit also reports a pick that left the selection as it was says
// so through `is_change`; such an event is consumed without running a handler.
#pragma once
#include "python/gui/py_window.h"

namespace pelarn::py::gui {

template <class T>
class py_selection_control : public py_window<T> {
public:
    explicit py_selection_control(const wxEventTypeTag<wxCommandEvent>& selected) : selected_(selected)
    {
        this->Bind(selected_, &py_selection_control::on_selection_changed, this);
    }
    ~py_selection_control() override { this->Unbind(selected_, &py_selection_control::on_selection_changed, this); }

    window_signal selection_changed;

protected:
    // Whether the pick just reported changed the selection.
    virtual bool is_change() { return true; }

private:
    void on_selection_changed(wxCommandEvent&)
    {
        if (is_change()) this->fire(selection_changed, this);
    }

    wxEventTypeTag<wxCommandEvent> selected_;
};

} // namespace pelarn::py::gui
