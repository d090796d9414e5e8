// The tabbed page container scripts make (`notebook` in Python): its script window
// and its accessor.
//
// Rule: page indices are checked before the toolkit sees them (it asserts on most
// and crashes on a bad `DeletePage`): an index out of range raises IndexError and
// changes nothing. While the notebook reports a page change its handlers may not
// change its pages or selection (RuntimeError): the toolkit is in the middle of the
// switch and goes on with the old indices afterwards. A page must be a child of the notebook and can be a page once.
// Deleting or removing a page takes it out at once and destroys its window the
// way a script's `delete` does (accessors cleared now, destroyed at idle), so a
// handler of a control on that page can delete its own page.
#pragma once
#include <string>

#include <wx/notebook.h>

#include "python/gui/py_window.h"
#include "python/gui/window_proxy.h"

namespace pelarn::py::gui {

class py_notebook : public py_window<wxNotebook> {
public:
    py_notebook();
    ~py_notebook() override;

    window_signal page_changed;
    // True while `page_changed` runs.
    bool changing_page() const { return changing_page_; }

private:
    // Fires `page_changed` and lets the toolkit go on.
    void on_page_changed(wxBookCtrlEvent& event);

    bool changing_page_ = false;
};

class PELARN_SCRIPT_EXPORT notebook_proxy : public window_proxy {
public:
    using window_proxy::window_proxy;
    ~notebook_proxy() override;

    py_notebook& notebook() const { return *real_window_as<py_notebook>(); }
    void insert_page(int index, wxWindow* page, const std::string& text) const;
    void delete_page(int index) const;
    int selected_index() const { return notebook().GetSelection(); }
    void set_selected_index(int index) const;
    std::string page_text(int index) const;
    void set_page_text(int index, const std::string& text) const;

private:
    void check_index(int index) const;
    // The notebook, when its pages may change now.
    py_notebook& changeable_notebook() const;
};

} // namespace pelarn::py::gui
