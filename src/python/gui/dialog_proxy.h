// The top-level dialog scripts make (`dialog` in Python): its script window and its
// accessor.
//
// Rule: a dialog is a child of the main window (a free top-level window when there
// is none, as in tests) and lives until a script deletes it or the main window goes;
// ending or closing it only hides it. A modal run is a nested event loop: handlers of
// its controls and of timers run inside `show_modal` and may end it. `show_modal` on
// a dialog already in a modal run raises RuntimeError (the toolkit asserts on it);
// `end_modal` outside a modal run stores the return code and hides the dialog.
#pragma once
#include <wx/dialog.h>

#include "python/gui/py_window.h"
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class py_dialog : public py_window<wxDialog> {};

class PELARN_SCRIPT_EXPORT dialog_proxy : public window_proxy {
public:
    using window_proxy::window_proxy;
    ~dialog_proxy() override;

    static dialog_proxy make(bool resizable);
    int show_modal() const;
    void end_modal(int return_code) const;
};

} // namespace pelarn::py::gui
